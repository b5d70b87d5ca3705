#include "audio/file_wave_device.h"

#include <fcntl.h>
#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/stream_backend.h"

namespace quintora {

namespace {

// libsndfile reports a failed system call as "System error : ..."; the
// system's own text says it plainer.
std::string writeError(SNDFILE* file, int savedErrno) {
    return savedErrno != 0 ? std::strerror(savedErrno) : sf_strerror(file);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    FileStream(std::string path, SoundFileKind kind, std::uint64_t wavLimit)
        : path_(std::move(path)), kind_(kind), wavLimit_(wavLimit) {}

    ~FileStream() override { discard(); }

    bool open(const WaveFormat& format) override;
    bool write(std::span<const std::uint8_t> bytes, std::stop_token stop) override;

    bool drain() override { return true; }

    void drop() override { discard(); }

    bool close() override;

    std::string error() const override { return error_; }

    SoundFileKind kind() const { return kind_; }

    std::atomic<bool> finished{false};

private:
    bool fail(std::string why) {
        error_ = "cannot write " + path_ + ": " + std::move(why);
        discard();
        return false;
    }

    void discard();
    void startWriteBack();

    std::string path_;
    SoundFileKind kind_;
    std::uint64_t wavLimit_;
    std::string tempPath_;
    int fd_ = -1;  // the temporary file
    SNDFILE* file_ = nullptr;
    std::uint64_t bytesWritten_ = 0;
    std::vector<short> converted_;   // FLAC only: one block as 16-bit samples
    std::int64_t bytesFlushed_ = 0;  // of the written bytes, handed to the disk
    std::string error_;
};

void FileStream::discard() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

bool FileStream::open(const WaveFormat& format) {
    struct stat existing {};

    if (::stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return fail(std::strerror(EISDIR));
    }
    // The temporary file sits beside the target so that the final rename
    // stays on one file system; mkstemp makes its name unique and safe.
    const std::string folder = folderOf(path_);
    std::string pattern = folder + (folder.back() == '/' ? "." : "/.") + nameOf(path_) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int saved = errno;
        error_ = "cannot create a file in " + folder + ": " + std::strerror(saved);
        return false;
    }
    tempPath_ = pattern;
    fd_ = fd;
    // mkstemp gives 0600; the finished file gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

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
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        return fail(sf_strerror(nullptr));
    }
    return true;
}

bool FileStream::write(std::span<const std::uint8_t> bytes, std::stop_token) {
    if (kind_ == SoundFileKind::Wav && bytes.size() > wavLimit_ - bytesWritten_) {
        // The container was chosen by the expected length; never write a
        // WAV whose sizes would wrap.
        return fail("the sound is longer than a WAV file can hold");
    }
    errno = 0;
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
        return fail(writeError(file_, errno));
    }
    bytesWritten_ += bytes.size();
    if (kind_ != SoundFileKind::Flac) {
        startWriteBack();
    }
    return true;
}

void FileStream::startWriteBack() {
    // Hands what has been written so far to the disk in steps, while the
    // mixer goes on: otherwise the whole file would be laid out on disk at
    // once when it is closed or renamed, and a long export would pile up
    // gigabytes of unwritten pages. Only starts the writing; it waits for
    // nothing and its result does not matter.
    constexpr off_t step = 8 << 20;
    const auto written = static_cast<std::int64_t>(bytesWritten_);
    if (written - bytesFlushed_ >= step) {
        ::sync_file_range(fd_, bytesFlushed_, written - bytesFlushed_, SYNC_FILE_RANGE_WRITE);
        bytesFlushed_ = written;
    }
}

bool FileStream::close() {
    if (file_ == nullptr) {
        return error_.empty();
    }
    // sf_close writes the final sizes into the header.
    errno = 0;
    const int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) {
        const int saved = errno;
        return fail(saved != 0 ? std::strerror(saved) : sf_error_number(status));
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 || ::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        return fail(std::strerror(errno));
    }
    tempPath_.clear();
    finished.store(true);
    return true;
}

FileWaveDevice::FileWaveDevice(std::string path, std::uint64_t expectedWords,
                               std::uint64_t wavLimit)
    : FileWaveDevice(std::make_unique<FileStream>(
          path, chooseSoundFileKind(path, 2 * expectedWords, wavLimit), wavLimit)) {}

FileWaveDevice::FileWaveDevice(std::unique_ptr<FileStream>&& stream)
    : FileWaveDevice(stream.get(), std::move(stream)) {}

// The stream is owned by the adapter, which keeps it while this device lives.
FileWaveDevice::FileWaveDevice(const FileStream* stream, std::unique_ptr<FileStream>&& owner)
    : StreamingWaveDevice(std::move(owner)), kind_(stream->kind()), finished_(&stream->finished) {}

bool FileWaveDevice::finished() const {
    return finished_->load();
}

}  // namespace quintora
