#include "audio/file_wave_device.h"

#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

FileWaveDevice::FileWaveDevice(std::string path, std::uint64_t expectedWords,
                               std::uint64_t wavLimit)
    : path_(std::move(path)),
      kind_(chooseSoundFileKind(path_, 2 * expectedWords, wavLimit)),
      wavLimit_(wavLimit) {}

FileWaveDevice::~FileWaveDevice() {
    discard();
}

bool FileWaveDevice::fail(std::string why) {
    error_ = std::move(why);
    discard();
    return false;
}

void FileWaveDevice::discard() {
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

bool FileWaveDevice::open(const WaveFormat& format) {
    // The temporary file sits beside the target so that the final rename
    // stays on one file system; mkstemp makes its name unique and safe.
    struct stat existing {};

    if (::stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return fail("cannot write " + path_ + ": " + std::strerror(EISDIR));
    }
    const std::string folder = folderOf(path_);
    std::string pattern = folder + (folder.back() == '/' ? "." : "/.") + nameOf(path_) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int saved = errno;
        return fail("cannot create a file in " + folder + ": " + std::strerror(saved));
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
            converted_.resize(2 * 32768);
            break;
    }
    // The descriptor stays ours, so that closing it is checked too.
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        return fail("cannot write " + path_ + ": " + sf_strerror(nullptr));
    }
    return true;
}

bool FileWaveDevice::prepare(WaveHeader& header) {
    header.flags.fetch_or(headerPrepared);
    return true;
}

bool FileWaveDevice::write(WaveHeader& header) {
    if (file_ == nullptr) {
        return fail("cannot write " + path_ + ": the file is not open");
    }
    const std::uint32_t bytes = header.bufferLength;
    if (kind_ == SoundFileKind::Wav && bytes > wavLimit_ - dataBytes_) {
        // The container was chosen by the expected length; never write a
        // WAV whose sizes would wrap.
        return fail("cannot write " + path_ + ": the sound is longer than a WAV file can hold");
    }
    if (kind_ == SoundFileKind::Flac) {
        // 16-bit samples whose high byte is the signed 8-bit sample; the
        // encoder keeps exactly that byte.
        for (std::uint32_t i = 0; i < bytes; ++i) {
            converted_[i] = static_cast<short>((header.data[i] - 128) * 256);
        }
        const sf_count_t samples = bytes;
        errno = 0;
        if (sf_write_short(file_, converted_.data(), samples) != samples) {
            const int saved = errno;
            return fail("cannot write " + path_ + ": " + writeError(file_, saved));
        }
    } else {
        // WAV and RF64 store the device's unsigned bytes unchanged.
        errno = 0;
        if (sf_write_raw(file_, header.data, bytes) != static_cast<sf_count_t>(bytes)) {
            const int saved = errno;
            return fail("cannot write " + path_ + ": " + writeError(file_, saved));
        }
    }
    dataBytes_ += bytes;
    header.flags.fetch_or(headerDone);  // the memory is free again at once
    return true;
}

bool FileWaveDevice::unprepare(WaveHeader& header) {
    header.flags.fetch_and(~headerPrepared);
    return true;
}

void FileWaveDevice::close() {
    if (file_ == nullptr) {
        return;
    }
    // sf_close writes the final sizes into the header.
    errno = 0;
    const int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) {
        const int saved = errno;
        fail("cannot write " + path_ + ": " +
             (saved != 0 ? std::strerror(saved) : sf_error_number(status)));
        return;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int saved = errno;
        fail("cannot write " + path_ + ": " + std::strerror(saved));
        return;
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int saved = errno;
        fail("cannot write " + path_ + ": " + std::strerror(saved));
        return;
    }
    tempPath_.clear();
    finished_ = true;
}

void FileWaveDevice::idle(Keyboard&) {
    // Never waited for: every block is done before write returns.
}

}  // namespace quintora
