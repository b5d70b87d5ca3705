#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/wave_device.h"

struct sf_private_tag;

namespace quintora {

enum class SoundFileKind : std::uint8_t {
    Wav,   // RIFF WAVE, 8-bit unsigned: the data chunk holds the device's bytes as they are
    Rf64,  // the same for sound longer than a RIFF file can describe
    Flac,  // lossless; 8-bit signed inside, decodes back to the same bytes
};

// The data bytes a plain WAV file holds at most: its sizes are 32-bit, and a
// little room stays for the header chunks.
inline constexpr std::uint64_t plainWavDataLimit = 0xFFFFFFFFull - 4096;

// Which file `path` asks for: FLAC when it ends in ".flac" (any case), else
// WAV, or RF64 when `dataBytes` pass `wavLimit`.
SoundFileKind chooseSoundFileKind(const std::string& path, std::uint64_t dataBytes,
                                  std::uint64_t wavLimit = plainWavDataLimit);

// Writes the sound to a file instead of a speaker. Each queued block is
// written at once and marked done, so the block logic never waits. The file
// is written under a temporary name in the target's folder and renamed over
// the target by close(); until then, and after any failure, the target is
// untouched and the temporary file is removed when the device goes.
class FileWaveDevice final : public WaveDevice {
public:
    // `expectedWords`: how many words the score lasts (scoreLengthInWords),
    // known before the first block so the container is chosen up front.
    FileWaveDevice(std::string path, std::uint64_t expectedWords,
                   std::uint64_t wavLimit = plainWavDataLimit);
    ~FileWaveDevice() override;

    FileWaveDevice(const FileWaveDevice&) = delete;
    FileWaveDevice& operator=(const FileWaveDevice&) = delete;

    bool open(const WaveFormat& format) override;
    bool prepare(WaveHeader& header) override;
    bool write(WaveHeader& header) override;
    bool unprepare(WaveHeader& header) override;
    // Finishes the file and renames it into place; finished() tells whether
    // that worked, lastError() why not.
    void close() override;
    void idle(Keyboard& keyboard) override;

    std::string lastError() const override { return error_; }

    bool finished() const { return finished_; }

    SoundFileKind kind() const { return kind_; }

private:
    bool fail(std::string why);
    void discard();

    std::string path_;
    std::string tempPath_;
    SoundFileKind kind_;
    std::uint64_t wavLimit_;
    int fd_ = -1;  // the temporary file
    sf_private_tag* file_ = nullptr;
    std::uint64_t dataBytes_ = 0;
    std::vector<short> converted_;  // FLAC only: one block as 16-bit samples
    std::string error_;
    bool finished_ = false;
};

}  // namespace quintora
