#include "midi/midi_export.h"

#include <algorithm>
#include <cctype>

#include "audio/descriptor_io.h"
#include "audio/output_file.h"
#include "midi/midi_file.h"

namespace quintora {

bool isMidiFileName(const std::string& path) {
    std::string name = OutputFile::createdName(path);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    const auto endsWith = [&name](std::string_view end) {
        return name.size() >= end.size() &&
               name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith(".mid") || endsWith(".midi");
}

Status exportMidiFile(const std::string& path, const std::string& scorePath, const ScoreMap& map,
                      const WaveDefinitions& waves) {
    Result<std::vector<std::uint8_t>> bytes = writeMidiFile(map, waves);
    if (!bytes) {
        return deviceError("cannot write " + path + ": " + bytes.error().detail);
    }
    OutputFile out;
    if (Status opened = out.open(path, scorePath); !opened) {
        return opened;
    }
    OutputFile::clearSystemError();
    if (writeDescriptor(out.descriptor(), bytes.value().data(), bytes.value().size()) < 0) {
        const std::string why = OutputFile::systemErrorText();
        out.discard();
        return deviceError("cannot write " + path + ": " + why);
    }
    return out.finish();
}

}  // namespace quintora
