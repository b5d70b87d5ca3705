#include "audio/file_wave_device.h"

#include <sndfile.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "audio/descriptor_io.h"
#include "audio/keyboard.h"
#include "audio/output_file.h"
#include "audio/stream_backend.h"
#include "audio/upsampler.h"
#include "audio/wave_output.h"

namespace quintora {

namespace {

// The file as libsndfile's virtual I/O sees it. Every byte goes through
// here, so that a failed write is known whatever libsndfile makes of it: its
// encoders only log one (MP3), and the final writes of sf_close (the last
// Ogg page, FLAC frames, MP3 frames) it reports to no one.
struct DescriptorFile {
    int descriptor = -1;
    int failure = 0;          // errno of the first write that failed; 0: none did
    std::string failureText;  // the system's own words for it, read at once

    // Why the first failed write failed, for a person.
    std::string why() const { return !failureText.empty() ? failureText : std::strerror(failure); }

    static DescriptorFile& of(void* data) { return *static_cast<DescriptorFile*>(data); }

    static sf_count_t length(void* data) { return descriptorLength(of(data).descriptor); }

    static sf_count_t seek(sf_count_t offset, int whence, void* data) {
        return seekDescriptor(of(data).descriptor, offset, whence);
    }

    static sf_count_t read(void* bytes, sf_count_t count, void* data) {
        const std::int64_t got =
            readDescriptor(of(data).descriptor, bytes, static_cast<std::size_t>(count));
        return got < 0 ? 0 : got;
    }

    static sf_count_t write(const void* bytes, sf_count_t count, void* data) {
        DescriptorFile& file = of(data);
        if (file.failure != 0) {
            return 0;
        }
        OutputFile::clearSystemError();
        if (writeDescriptor(file.descriptor, bytes, static_cast<std::size_t>(count)) < 0) {
            file.failure = errno != 0 ? errno : EIO;
            file.failureText = OutputFile::systemErrorText();
            return 0;
        }
        return count;
    }

    static sf_count_t tell(void* data) { return seekDescriptor(of(data).descriptor, 0, SEEK_CUR); }
};

// Endings of sound and music files that are not written here: a WAV under
// such a name would be taken for what it is not.
constexpr std::string_view otherFormats[] = {
    ".aac", ".ac3", ".aif", ".aifc", ".aiff", ".amr", ".ape", ".au",
    ".caf", ".m4a", ".mid", ".midi", ".mka",  ".mp2", ".mpc", ".oga",
    ".ra",  ".snd", ".spx", ".voc",  ".w64",  ".wma", ".wv",
};

// The ending of the last name in `path`, from its last dot; empty without one.
std::string_view extensionOf(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find_first_of("/\\", dot) != std::string_view::npos) {
        return {};
    }
    return path.substr(dot);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const char* kindName(SoundFileKind kind) {
    switch (kind) {
        case SoundFileKind::Wav:
            return "WAV";
        case SoundFileKind::Rf64:
            return "RF64";
        case SoundFileKind::Flac:
            return "FLAC";
        case SoundFileKind::Vorbis:
            return "Ogg Vorbis";
        case SoundFileKind::Opus:
            return "Opus";
        case SoundFileKind::Mp3:
            return "MP3";
        case SoundFileKind::Refused:
            break;
    }
    return "sound";
}

// ".wav, .flac, .ogg, .opus or .mp3", less `except`.
std::string formatList(SoundFileKind except) {
    std::vector<std::string_view> names;
    for (const SoundFileFormat& format : soundFileFormats) {
        if (format.kind != except) {
            names.emplace_back(format.extension);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

std::string clockText(std::uint64_t seconds) {
    const std::uint64_t minutes = seconds / 60 % 60;
    return std::to_string(seconds / 3600) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes) +
           (seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
}

}  // namespace

SoundFileKind chooseSoundFileKind(const std::string& path, std::uint64_t dataBytes,
                                  std::uint64_t wavLimit) {
    const std::string_view extension = extensionOf(path);
    SoundFileKind kind = SoundFileKind::Wav;
    for (const SoundFileFormat& format : soundFileFormats) {
        if (sameIgnoringCase(extension, format.extension)) {
            kind = format.kind;
        }
    }
    for (std::string_view other : otherFormats) {
        if (sameIgnoringCase(extension, other)) {
            kind = SoundFileKind::Refused;
        }
    }
    if (kind == SoundFileKind::Wav && dataBytes > wavLimit) {
        return SoundFileKind::Rf64;
    }
    return kind;
}

std::uint64_t soundFileSecondsLimit(SoundFileKind kind) {
    // 149 hours of 8,000 bytes a second stay below 2^32 bytes.
    return kind == SoundFileKind::Mp3 ? 149 * 3600 : 0;
}

// The file as a stream: the container's header first, then every block's
// bytes as they come; finished by close(), which renames it into place.
class FileStream final : public StreamBackend {
public:
    FileStream(std::string path, std::string scorePath, SoundFileKind kind,
               std::uint64_t expectedWords, std::uint64_t wavLimit)
        : path_(std::move(path)),
          scorePath_(std::move(scorePath)),
          kind_(kind),
          expectedWords_(expectedWords),
          wavLimit_(wavLimit) {}

    ~FileStream() override { discard(); }

    Status open(const WaveFormat& format) override;
    Status write(std::span<const std::uint8_t> bytes, std::stop_token stop) override;

    Status drain() override { return {}; }

    void drop() override { discard(); }

    Status close() override;

    SoundFileKind kind() const { return kind_; }

    std::atomic<bool> finished{false};

private:
    Status fail(std::string why) {
        discard();
        failed_ = true;
        return deviceError("cannot write " + path_ + ": " + std::move(why));
    }

    // Whether there is room for libsndfile and the codec's encoder, which
    // starts at the first samples, or as the file is closed or given up
    // before them. The encoders and libsndfile's code for them use memory
    // they did not get (under a bound on the address space they crash), so
    // a file is begun only while there is room to end it.
    bool roomForEncoder() const;

    // Why this file is not to be written at all, found before it exists.
    std::optional<Error> refusal(const WaveFormat& format) const;

    // Sets the codec's quality, which must come before the first samples.
    bool setQuality();

    bool writeFloats(std::span<const float> samples);

    // Why a write failed, for a person: the system's own words when a
    // system call failed, which say it plainer than libsndfile's.
    std::string whyNot() const { return io_.failure != 0 ? io_.why() : sf_strerror(file_); }

    void discard();

    std::string path_;
    std::string scorePath_;
    SoundFileKind kind_;
    std::uint64_t expectedWords_;
    std::uint64_t wavLimit_;
    OutputFile out_;
    DescriptorFile io_;
    SNDFILE* file_ = nullptr;
    std::uint64_t bytesWritten_ = 0;
    std::vector<short> converted_;  // FLAC: one block as 16-bit samples
    std::vector<float> samples_;    // Ogg Vorbis and MP3: one block as floats
    Upsampler upsampler_;           // Opus
    bool failed_ = false;
};

bool FileStream::roomForEncoder() const {
    // What each takes of the address space from the open on, measured under
    // a bound on it (libsndfile 1.2.0), and a quarter more.
    std::size_t room = 256 << 10;  // WAV and RF64: libsndfile alone
    switch (kind_) {
        case SoundFileKind::Flac:
        case SoundFileKind::Mp3:
            room = 1 << 20;
            break;
        case SoundFileKind::Vorbis:
        case SoundFileKind::Opus:
            room = 4 << 20;
            break;
        default:
            break;
    }
    // Not by new (std::nothrow), which libstdc++ makes of a throwing new:
    // memory that has run out may leave no room to unwind that. Volatile,
    // so that no compiler drops the pair as unused.
    void* volatile probe = std::malloc(room);
    const bool given = probe != nullptr;
    std::free(probe);
    return given;
}

void FileStream::discard() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    out_.discard();
}

std::optional<Error> FileStream::refusal(const WaveFormat& format) const {
    if (kind_ == SoundFileKind::Refused) {
        return Error{ErrorKind::Usage,
                     "cannot write " + path_ + ": a " +
                         std::string(extensionOf(OutputFile::createdName(path_))) +
                         " file is not written here; name a " + formatList(SoundFileKind::Refused) +
                         " file, or a .mid file for the notes"};
    }
    const std::uint64_t limit = soundFileSecondsLimit(kind_);
    const std::uint64_t rate = format.samplesPerSecond != 0 ? format.samplesPerSecond : 1;
    if (limit != 0 && expectedWords_ > limit * rate) {
        return deviceError("cannot write " + path_ + ": the sound lasts " +
                           clockText((expectedWords_ + rate - 1) / rate) + ", longer than " +
                           "an " + kindName(kind_) + " file can hold (" + clockText(limit) +
                           "); name a " + formatList(kind_) + " file");
    }
    return std::nullopt;
}

Status FileStream::open(const WaveFormat& format) {
    if (std::optional<Error> why = refusal(format)) {
        failed_ = true;
        return *why;
    }
    if (!roomForEncoder()) {
        failed_ = true;
        return Error{ErrorKind::Memory, "out of memory"};
    }
    if (Status opened = out_.open(path_, scorePath_); !opened) {
        failed_ = true;
        return opened;
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(format.samplesPerSecond);
    info.channels = format.channels;
    switch (kind_) {
        case SoundFileKind::Wav:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
            break;
        case SoundFileKind::Rf64:
            info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_U8;
            break;
        case SoundFileKind::Flac:
            // FLAC has no unsigned samples: each byte is stored as byte - 128.
            info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_S8;
            break;
        case SoundFileKind::Vorbis:
            info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
            break;
        case SoundFileKind::Opus:
            // Opus takes 8, 12, 16, 24 or 48 kHz, never 11025 Hz.
            info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
            info.samplerate = static_cast<int>(Upsampler::outputRate);
            break;
        case SoundFileKind::Mp3:
            info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
            break;
        case SoundFileKind::Refused:
            return fail("no such format");
    }
    // The descriptor stays the output file's, so that closing it is checked too.
    io_.descriptor = out_.descriptor();
    SF_VIRTUAL_IO calls{DescriptorFile::length, DescriptorFile::seek, DescriptorFile::read,
                        DescriptorFile::write, DescriptorFile::tell};  // copied by the open
    file_ = sf_open_virtual(&calls, SFM_WRITE, &info, &io_);
    if (file_ == nullptr) {
        return fail(io_.failure != 0 ? io_.why() : sf_strerror(nullptr));
    }
    if (!setQuality()) {
        return fail(std::string("cannot set the ") + kindName(kind_) +
                    " encoder's quality: " + sf_strerror(file_));
    }
    return {};
}

bool FileStream::setQuality() {
    // libsndfile's compression level runs from 0 (best) to 1 (smallest).
    auto level = [this](double compression) {
        return sf_command(file_, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression) ==
               SF_TRUE;
    };
    switch (kind_) {
        case SoundFileKind::Vorbis:
            // Vorbis quality 0.6 (oggenc's -q 6), a variable bit rate.
            return level(0.4);
        case SoundFileKind::Opus: {
            // (1 - 0.875) * 250,000 + 6,000 = 37,250 bit/s a channel; every
            // term exact in binary, so the same rate everywhere. Decoders
            // are told the sound's own rate, to give it back at 11025 Hz.
            int original = static_cast<int>(Upsampler::inputRate);
            return sf_command(file_, SFC_SET_ORIGINAL_SAMPLERATE, &original, sizeof original) ==
                       SF_TRUE &&
                   level(0.875);
        }
        case SoundFileKind::Mp3: {
            // A constant 64 kbit/s, the most MPEG-2.5 has: every decoder
            // takes it, and the length of a file is known from the sound's.
            // The level first: libsndfile applies it again when the mode is set.
            int mode = SF_BITRATE_MODE_CONSTANT;
            return level(0.0) &&
                   sf_command(file_, SFC_SET_BITRATE_MODE, &mode, sizeof mode) == SF_TRUE;
        }
        default:
            return true;
    }
}

bool FileStream::writeFloats(std::span<const float> samples) {
    const auto size = static_cast<sf_count_t>(samples.size());
    return sf_write_float(file_, samples.data(), size) == size;
}

Status FileStream::write(std::span<const std::uint8_t> bytes, std::stop_token) {
    if (kind_ == SoundFileKind::Wav && bytes.size() > wavLimit_ - bytesWritten_) {
        // The container was chosen by the expected length; never write a
        // WAV whose sizes would wrap.
        return fail("the sound is longer than a WAV file can hold");
    }
    bool written = false;
    const auto size = static_cast<sf_count_t>(bytes.size());
    switch (kind_) {
        case SoundFileKind::Flac:
            // 16-bit samples whose high byte is the signed 8-bit sample; the
            // encoder keeps exactly that byte.
            converted_.resize(std::max(converted_.size(), bytes.size()));
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                converted_[i] = static_cast<short>((bytes[i] - 128) * 256);
            }
            written = sf_write_short(file_, converted_.data(), size) == size;
            break;
        case SoundFileKind::Vorbis:
        case SoundFileKind::Mp3:
            // Floats, (byte - 128) / 128 exactly. Not 16-bit samples: the
            // MP3 encoder of libsndfile 1.2.0 copies only half of each
            // block of those.
            samples_.resize(bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                samples_[i] = static_cast<float>(bytes[i] - 128) / 128.0f;
            }
            written = writeFloats(samples_);
            break;
        case SoundFileKind::Opus:
            written = writeFloats(upsampler_.add(bytes));
            break;
        default:
            // WAV and RF64 store the device's unsigned bytes unchanged.
            written = sf_write_raw(file_, bytes.data(), size) == size;
            break;
    }
    if (!written || io_.failure != 0) {
        return fail(whyNot());
    }
    bytesWritten_ += bytes.size();
    if (kind_ == SoundFileKind::Wav || kind_ == SoundFileKind::Rf64) {
        out_.startWriteBack(bytesWritten_);
    }
    return {};
}

Status FileStream::close() {
    if (file_ == nullptr) {
        return failed_ ? deviceError("cannot write " + path_) : Status{};
    }
    if (kind_ == SoundFileKind::Opus && !writeFloats(upsampler_.finish())) {
        return fail(whyNot());
    }
    if ((kind_ == SoundFileKind::Flac || kind_ == SoundFileKind::Mp3) && bytesWritten_ == 0) {
        // libsndfile starts the FLAC and MP3 encoders, which write the
        // stream's header, at the first samples: with none, the file would
        // stay empty. A stream of no frames is a valid FLAC file, and an MP3
        // file of its header frame alone decodes to no sound, as a WAV file
        // with an empty data chunk is.
        sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    // sf_close writes the encoders' last bytes and the final sizes into the
    // header; a write that failed on the way shows in io_ alone.
    const int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0 || io_.failure != 0) {
        return fail(io_.failure != 0 ? io_.why() : sf_error_number(status));
    }
    if (Status done = out_.finish(); !done) {
        failed_ = true;
        return done;
    }
    finished.store(true);
    return {};
}

FileWaveDevice::FileWaveDevice(std::string path, std::uint64_t expectedWords, std::string scorePath,
                               std::uint64_t wavLimit)
    : FileWaveDevice(std::make_unique<FileStream>(
          path, std::move(scorePath),
          chooseSoundFileKind(OutputFile::createdName(path), 2 * expectedWords, wavLimit),
          expectedWords, wavLimit)) {}

FileWaveDevice::FileWaveDevice(std::unique_ptr<FileStream>&& stream)
    : FileWaveDevice(stream.get(), std::move(stream)) {}

// The stream is owned by the adapter, which keeps it while this device lives.
// A slow disk is no stalled sound server: no stall bound.
FileWaveDevice::FileWaveDevice(const FileStream* stream, std::unique_ptr<FileStream>&& owner)
    : StreamingWaveDevice(std::move(owner), StreamTimeouts{.stall = std::chrono::milliseconds{0}}),
      kind_(stream->kind()),
      finished_(&stream->finished) {}

bool FileWaveDevice::finished() const {
    return finished_->load();
}

Status refuseUnusableSoundFileName(const std::string& path) {
    if (std::string refused = OutputFile::refusedName(path); !refused.empty()) {
        return deviceError(std::move(refused));
    }
    return {};
}

Result<RenderOutcome> exportScore(const ScoreArena& arena, const SoundTables& tables,
                                  FileWaveDevice& device, const RenderPlan& plan) {
    NoKeyboard keyboard;
    WaveOutput output(device, keyboard);
    RenderPlan once = plan;
    once.loop = false;  // a file ends
    // The drain finishes the file and renames it into place, or says why not.
    return renderScore(arena, tables, output, once);
}

}  // namespace quintora
