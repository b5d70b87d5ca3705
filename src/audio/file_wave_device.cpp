#include "audio/file_wave_device.h"

#include <sndfile.h>
#include <strings.h>

#include <vector>

#include "audio/keyboard.h"
#include "audio/output_file.h"
#include "audio/stream_backend.h"
#include "audio/wave_output.h"

namespace quintora {

namespace {

// libsndfile reports a failed system call as "System error : ..."; the
// system's own text says it plainer. Read at once after the failed call.
std::string writeError(SNDFILE* file) {
    std::string system = OutputFile::systemErrorText();
    return !system.empty() ? system : sf_strerror(file);
}

}  // namespace

SoundFileKind chooseSoundFileKind(const std::string& path, std::uint64_t dataBytes,
                                  std::uint64_t wavLimit) {
    constexpr std::string_view flac = ".flac";
    if (path.size() >= flac.size() &&
        strcasecmp(path.c_str() + path.size() - flac.size(), flac.data()) == 0) {
        return SoundFileKind::Flac;
    }
    return dataBytes > wavLimit ? SoundFileKind::Rf64 : SoundFileKind::Wav;
}

// The file as a stream: the container's header first, then every block's
// bytes as they come; finished by close(), which renames it into place.
class FileStream final : public StreamBackend {
public:
    FileStream(std::string path, std::string scorePath, SoundFileKind kind, std::uint64_t wavLimit)
        : path_(std::move(path)),
          scorePath_(std::move(scorePath)),
          kind_(kind),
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

    void discard();

    std::string path_;
    std::string scorePath_;
    SoundFileKind kind_;
    std::uint64_t wavLimit_;
    OutputFile out_;
    SNDFILE* file_ = nullptr;
    std::uint64_t bytesWritten_ = 0;
    std::vector<short> converted_;  // FLAC only: one block as 16-bit samples
    bool failed_ = false;
};

void FileStream::discard() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    out_.discard();
}

Status FileStream::open(const WaveFormat& format) {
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
    }
    // The descriptor stays ours, so that closing it is checked too.
    OutputFile::clearSystemError();
    file_ = sf_open_fd(out_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        return fail(writeError(nullptr));
    }
    return {};
}

Status FileStream::write(std::span<const std::uint8_t> bytes, std::stop_token) {
    if (kind_ == SoundFileKind::Wav && bytes.size() > wavLimit_ - bytesWritten_) {
        // The container was chosen by the expected length; never write a
        // WAV whose sizes would wrap.
        return fail("the sound is longer than a WAV file can hold");
    }
    OutputFile::clearSystemError();
    sf_count_t done = 0;
    const auto size = static_cast<sf_count_t>(bytes.size());
    if (kind_ == SoundFileKind::Flac) {
        // 16-bit samples whose high byte is the signed 8-bit sample; the
        // encoder keeps exactly that byte.
        converted_.resize(std::max(converted_.size(), bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            converted_[i] = static_cast<short>((bytes[i] - 128) * 256);
        }
        done = sf_write_short(file_, converted_.data(), size);
    } else {
        // WAV and RF64 store the device's unsigned bytes unchanged.
        done = sf_write_raw(file_, bytes.data(), size);
    }
    if (done != size) {
        return fail(writeError(file_));
    }
    bytesWritten_ += bytes.size();
    if (kind_ != SoundFileKind::Flac) {
        out_.startWriteBack(bytesWritten_);
    }
    return {};
}

Status FileStream::close() {
    if (file_ == nullptr) {
        return failed_ ? deviceError("cannot write " + path_) : Status{};
    }
    OutputFile::clearSystemError();
    if (kind_ == SoundFileKind::Flac && bytesWritten_ == 0) {
        // libsndfile starts the FLAC encoder, which writes the stream's
        // header, at the first samples: with none, the file would stay empty.
        // A stream of no frames is a valid FLAC file, as a WAV file with an
        // empty data chunk is.
        sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    // sf_close writes the final sizes into the header.
    const int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) {
        const std::string system = OutputFile::systemErrorText();
        return fail(!system.empty() ? system : sf_error_number(status));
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
          wavLimit)) {}

FileWaveDevice::FileWaveDevice(std::unique_ptr<FileStream>&& stream)
    : FileWaveDevice(stream.get(), std::move(stream)) {}

// The stream is owned by the adapter, which keeps it while this device lives.
FileWaveDevice::FileWaveDevice(const FileStream* stream, std::unique_ptr<FileStream>&& owner)
    : StreamingWaveDevice(std::move(owner)), kind_(stream->kind()), finished_(&stream->finished) {}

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
