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
    stopWriter(true);
    discard();
}

bool FileWaveDevice::fail(std::string why) {
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(why);
    }
    stopWriter(true);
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
    struct stat existing {};

    if (::stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return fail("cannot write " + path_ + ": " + std::strerror(EISDIR));
    }
    // The temporary file sits beside the target so that the final rename
    // stays on one file system; mkstemp makes its name unique and safe.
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
            break;
    }
    // The descriptor stays ours, so that closing it is checked too.
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        return fail("cannot write " + path_ + ": " + sf_strerror(nullptr));
    }
    writer_ = std::thread(&FileWaveDevice::writeQueued, this);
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
    if (kind_ == SoundFileKind::Wav && header.bufferLength > wavLimit_ - bytesQueued_) {
        // The container was chosen by the expected length; never write a
        // WAV whose sizes would wrap.
        return fail("cannot write " + path_ + ": the sound is longer than a WAV file can hold");
    }
    bool broken = false;
    {
        std::lock_guard lock(mutex_);
        broken = failed_;
        if (!broken) {
            queue_.push_back(&header);
            bytesQueued_ += header.bufferLength;
        }
    }
    if (broken) {
        return fail(lastError());
    }
    work_.notify_one();
    return true;
}

bool FileWaveDevice::unprepare(WaveHeader& header) {
    header.flags.fetch_and(~headerPrepared);
    return true;
}

void FileWaveDevice::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // told to stop, and everything queued is written
        }
        WaveHeader* header = queue_.front();
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::string why;
        const bool written = writeBlock(*header, why);
        lock.lock();
        if (!written) {
            // Nothing more goes into a file that is broken; every queued
            // block is given back so that no wait hangs on it.
            failed_ = true;
            error_ = std::move(why);
            for (WaveHeader* dropped : queue_) {
                dropped->flags.fetch_or(headerDone);
            }
            queue_.clear();
        }
        header->flags.fetch_or(headerDone);  // the memory is free again
        writing_ = false;
        ++blocksDone_;
        done_.notify_all();
    }
}

bool FileWaveDevice::writeBlock(const WaveHeader& header, std::string& why) {
    const std::uint32_t bytes = header.bufferLength;
    errno = 0;
    if (kind_ == SoundFileKind::Flac) {
        // 16-bit samples whose high byte is the signed 8-bit sample; the
        // encoder keeps exactly that byte.
        if (converted_.size() < bytes) {
            converted_.resize(bytes);
        }
        for (std::uint32_t i = 0; i < bytes; ++i) {
            converted_[i] = static_cast<short>((header.data[i] - 128) * 256);
        }
        const sf_count_t samples = bytes;
        if (sf_write_short(file_, converted_.data(), samples) != samples) {
            const int saved = errno;
            why = "cannot write " + path_ + ": " + writeError(file_, saved);
            return false;
        }
        return true;
    }
    // WAV and RF64 store the device's unsigned bytes unchanged.
    if (sf_write_raw(file_, header.data, bytes) != static_cast<sf_count_t>(bytes)) {
        const int saved = errno;
        why = "cannot write " + path_ + ": " + writeError(file_, saved);
        return false;
    }
    startWriteBack(bytes);
    return true;
}

void FileWaveDevice::startWriteBack(std::uint32_t bytes) {
    // Hands what has been written so far to the disk in steps, on this
    // thread, while the mixer goes on: otherwise the whole file would be
    // laid out on disk at once when it is closed or renamed, and a long
    // export would pile up gigabytes of unwritten pages. Only starts the
    // writing; it waits for nothing and its result does not matter.
    constexpr off_t step = 8 << 20;
    bytesWritten_ += bytes;
    if (bytesWritten_ - bytesFlushed_ >= step) {
        ::sync_file_range(fd_, bytesFlushed_, bytesWritten_ - bytesFlushed_, SYNC_FILE_RANGE_WRITE);
        bytesFlushed_ = bytesWritten_;
    }
}

void FileWaveDevice::stopWriter(bool dropQueued) {
    if (!writer_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        if (dropQueued) {
            queue_.clear();
        }
    }
    work_.notify_one();
    writer_.join();
}

void FileWaveDevice::idle(Keyboard&) {
    // A block is usually written within milliseconds; the timeout only keeps
    // a wait from outliving a writer that has nothing more to do.
    std::unique_lock lock(mutex_);
    const std::uint64_t seen = blocksDone_;
    done_.wait_for(lock, std::chrono::milliseconds(50), [this, seen] {
        return blocksDone_ != seen || stop_ || (queue_.empty() && !writing_);
    });
}

void FileWaveDevice::abandon() {
    stopWriter(true);
}

std::string FileWaveDevice::lastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void FileWaveDevice::close() {
    if (file_ == nullptr) {
        return;
    }
    stopWriter(false);  // writes out what is still queued
    if (failed_) {      // the writer has stopped: no lock needed
        discard();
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

}  // namespace quintora
