#include "audio/alsa_wave_device.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "audio/keyboard.h"

namespace quintora {

namespace {

// How much sound ALSA holds ahead of the speaker: enough to ride out a busy
// machine, in periods short enough for the thread to top it up often.
constexpr unsigned bufferMicroseconds = 500000;
constexpr unsigned periodMicroseconds = 50000;
// The end of the last block that close() plays out, after the closing wait
// (which watches the keyboard) has ended: short, yet long enough that the
// buffer never runs dry before close() comes.
constexpr unsigned tailMilliseconds = 100;
// How often a thread with nothing to wait for looks again: the owner's wait
// for a header and the device thread's count of frames heard.
constexpr int lookAgainMilliseconds = 250;

const char* const remedy =
    " (choose the output in ~/.asoundrc, or write the score to a file with "
    "quintora-export SCORE OUT.wav)";

// ALSA reports each error on stderr as well as in its result; the result is
// what the person is told, in one line.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Wakes a thread that waits in poll(2); level-triggered until taken.
class WakeUp {
public:
    WakeUp() : descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    ~WakeUp() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }

    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    bool valid() const { return descriptor_ >= 0; }

    int descriptor() const { return descriptor_; }

    void signal() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(descriptor_, &one, sizeof one);
    }

    void take() const {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t ignored = ::read(descriptor_, &count, sizeof count);
    }

private:
    int descriptor_;
};

// Threads that ALSA and its plugins start (a sound server's client runs one),
// and the device thread, inherit the mask of the thread that starts them:
// with the asynchronous signals blocked there, those signals all go to the
// program's own thread, whose handlers put the terminal back.
class AsynchronousSignalsBlocked {
public:
    AsynchronousSignalsBlocked() {
        sigset_t set;
        sigfillset(&set);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
            sigdelset(&set, fault);
        }
        pthread_sigmask(SIG_BLOCK, &set, &before_);
    }

    ~AsynchronousSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

    AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
    AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;

private:
    sigset_t before_;
};

std::string alsaReason(int error) {
    return snd_strerror(error);
}

}  // namespace

struct AlsaWaveDevice::Stream {
    enum class Command { Play, Close, Drop };

    snd_pcm_t* pcm = nullptr;
    unsigned rate = 0;
    unsigned frameBytes = 0;
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t tailFrames = 0;
    WakeUp toDevice;
    WakeUp toOwner;
    std::thread thread;

    std::mutex mutex;  // guards the three below
    std::deque<WaveHeader*> queue;
    Command command = Command::Play;
    std::string failure;

    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> underruns{0};
    std::atomic<std::uint64_t> played{0};

    // Device thread only.
    std::uint64_t written = 0;        // frames handed to ALSA since opening
    std::vector<pollfd> descriptors;  // the wake-up, then ALSA's own

    void run();
    void markDone(WaveHeader* header);
    void fail(std::string why, WaveHeader* current, WaveHeader* lastWritten);
    // Recovers from what a call reported; 0, or the error that remains.
    int recover(int code);
    // Updates `played` from the delay that the device reports.
    void countPlayed();
    // Frames in ALSA's buffer that the device has not taken yet.
    snd_pcm_sframes_t framesQueued();
    void startIfWaiting();
    // Waits for a command, for room in ALSA's buffer (`forRoom`), or for
    // `milliseconds` (-1: no limit). Returns 0, or the error of a device that
    // has failed.
    int wait(bool forRoom, int milliseconds);
    void finish();
};

void AlsaWaveDevice::Stream::markDone(WaveHeader* header) {
    header->flags.fetch_or(headerDone);
    toOwner.signal();
}

void AlsaWaveDevice::Stream::fail(std::string why, WaveHeader* current, WaveHeader* lastWritten) {
    std::deque<WaveHeader*> given;
    {
        std::lock_guard lock(mutex);
        failure = std::move(why);
        failed.store(true);
        given.swap(queue);
    }
    // Every block comes back, so that no wait for one hangs; the refusals
    // that follow carry the reason to the program.
    for (WaveHeader* header : {current, lastWritten}) {
        if (header != nullptr) {
            given.push_back(header);
        }
    }
    for (WaveHeader* header : given) {
        header->flags.fetch_or(headerDone);
    }
    toOwner.signal();
}

int AlsaWaveDevice::Stream::recover(int code) {
    switch (code) {
        case -EINTR:
            return 0;
        case -EPIPE: {  // underrun: the buffer ran dry, play on from here
            const int prepared = snd_pcm_prepare(pcm);
            if (prepared == 0) {
                underruns.fetch_add(1);
            }
            return prepared;
        }
        case -ESTRPIPE:  // the system was suspended
            return snd_pcm_recover(pcm, code, 1);
        default:
            return code;
    }
}

void AlsaWaveDevice::Stream::countPlayed() {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) != 0 || delay < 0) {
        delay = 0;  // not running (or run dry): nothing is still to be heard
    }
    delay = std::min<snd_pcm_sframes_t>(delay, static_cast<snd_pcm_sframes_t>(written));
    played.store(written - static_cast<std::uint64_t>(delay));
}

snd_pcm_sframes_t AlsaWaveDevice::Stream::framesQueued() {
    const snd_pcm_sframes_t room = snd_pcm_avail(pcm);
    if (room < 0) {
        return 0;  // run dry, or failed: nothing is waiting in the buffer
    }
    return std::max<snd_pcm_sframes_t>(0, static_cast<snd_pcm_sframes_t>(bufferFrames) - room);
}

void AlsaWaveDevice::Stream::startIfWaiting() {
    // The stream starts by itself once its buffer is full; sound shorter than
    // that, or the end of a song, must be started by hand.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && written > played.load()) {
        snd_pcm_start(pcm);
    }
}

int AlsaWaveDevice::Stream::wait(bool forRoom, int milliseconds) {
    descriptors[0] = {toDevice.descriptor(), POLLIN, 0};
    int alsaCount = 0;
    if (forRoom) {
        alsaCount =
            std::max(0, snd_pcm_poll_descriptors(pcm, descriptors.data() + 1,
                                                 static_cast<unsigned>(descriptors.size() - 1)));
    }
    const int ready = ::poll(descriptors.data(), static_cast<nfds_t>(1 + alsaCount), milliseconds);
    if (ready <= 0) {
        return 0;
    }
    if ((descriptors[0].revents & POLLIN) != 0) {
        toDevice.take();
    }
    if (alsaCount > 0) {
        unsigned short events = 0;
        snd_pcm_poll_descriptors_revents(pcm, descriptors.data() + 1,
                                         static_cast<unsigned>(alsaCount), &events);
        if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            // Not room but trouble: find out which, so that the next write
            // does not meet the same wall with the same wait.
            switch (snd_pcm_state(pcm)) {
                case SND_PCM_STATE_XRUN:
                    return recover(-EPIPE);
                case SND_PCM_STATE_SUSPENDED:
                    return recover(-ESTRPIPE);
                case SND_PCM_STATE_DISCONNECTED:
                    return -ENODEV;
                default:
                    break;
            }
        }
    }
    return 0;
}

void AlsaWaveDevice::Stream::run() {
    WaveHeader* current = nullptr;      // being handed to ALSA
    std::uint32_t offset = 0;           // bytes of `current` handed over
    WaveHeader* lastWritten = nullptr;  // all handed over, not yet marked done
    for (;;) {
        Command now;
        {
            std::lock_guard lock(mutex);
            now = command;
            if (current == nullptr && !queue.empty()) {
                current = queue.front();
                queue.pop_front();
                offset = 0;
            }
        }
        if (now == Command::Drop) {
            snd_pcm_drop(pcm);  // drop, not drain: what is queued goes unheard
            return;
        }
        if (failed.load()) {
            if (now == Command::Close) {
                return;
            }
            wait(false, -1);
            continue;
        }
        if (current != nullptr && lastWritten != nullptr) {
            markDone(lastWritten);  // another block follows it: its memory is free
            lastWritten = nullptr;
        }
        if (current != nullptr) {
            const snd_pcm_uframes_t frames = (current->bufferLength - offset) / frameBytes;
            const snd_pcm_sframes_t done =
                frames == 0 ? 0 : snd_pcm_writei(pcm, current->data + offset, frames);
            int error = 0;
            if (done >= 0) {
                offset += static_cast<std::uint32_t>(done) * frameBytes;
                written += static_cast<std::uint64_t>(done);
                if (static_cast<snd_pcm_uframes_t>(done) == frames) {
                    lastWritten = current;
                    current = nullptr;
                    continue;
                }
            } else if (done != -EAGAIN) {
                error = recover(static_cast<int>(done));
            }
            if (error == 0) {
                error = wait(true, -1);  // for room in ALSA's buffer
                countPlayed();
            }
            if (error < 0) {
                fail("the audio device failed during playback: " + alsaReason(error), current,
                     lastWritten);
                current = lastWritten = nullptr;
            }
            continue;
        }
        if (now == Command::Close) {
            finish();
            return;
        }
        // Nothing to hand over: the song's end, or the mixer has not caught up.
        startIfWaiting();
        countPlayed();
        int milliseconds = lookAgainMilliseconds;
        if (lastWritten != nullptr) {
            // Judged by ALSA's own buffer, not by the delay, which may include a
            // sound server's latency: close() must drain before the buffer runs
            // dry, or the stream stops short and the end is cut off.
            const snd_pcm_sframes_t queued = framesQueued();
            const auto tail = static_cast<snd_pcm_sframes_t>(tailFrames);
            if (queued <= tail) {
                markDone(lastWritten);
                lastWritten = nullptr;
            } else {
                const auto left = (queued - tail) * 1000 / static_cast<snd_pcm_sframes_t>(rate);
                milliseconds =
                    static_cast<int>(std::clamp<snd_pcm_sframes_t>(left, 1, lookAgainMilliseconds));
            }
        }
        wait(false, milliseconds);
    }
}

void AlsaWaveDevice::Stream::finish() {
    // Drain blocks until what ALSA holds has been heard.
    startIfWaiting();
    snd_pcm_nonblock(pcm, 0);
    snd_pcm_drain(pcm);
    played.store(written);
}

AlsaWaveDevice::AlsaWaveDevice(std::string pcmName)
    : pcmName_(std::move(pcmName)), stream_(std::make_unique<Stream>()) {}

AlsaWaveDevice::~AlsaWaveDevice() {
    abandon();
}

bool AlsaWaveDevice::open(const WaveFormat& format) {
    auto refuse = [this](std::string why) {
        openError_ = std::move(why) + remedy;
        return false;
    };
    if (stream_->pcm != nullptr) {
        return refuse("the audio device is open already");
    }
    if (format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
        return refuse("the audio device is asked for a format it does not know");
    }
    const snd_pcm_format_t sampleFormat =
        format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    const std::string device = "the audio device \"" + pcmName_ + "\"";

    snd_lib_error_set_handler(ignoreAlsaError);
    AsynchronousSignalsBlocked blocked;
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so that a busy device refuses at once instead of waiting.
    int error = snd_pcm_open(&pcm, pcmName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        return refuse("cannot open " + device + ": " + alsaReason(error));
    }
    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    unsigned rate = format.samplesPerSecond;
    unsigned bufferTime = bufferMicroseconds;
    unsigned periodTime = periodMicroseconds;
    // Each step runs only while the ones before it succeeded. The rate is set
    // exactly: a device that would play at another rate is a refusal, never a
    // song at the wrong speed. The "plug" layer of the usual "default"
    // converts format, channels and rate where the hardware cannot.
    error = snd_pcm_hw_params_malloc(&hardware);
    if (error >= 0) {
        error = snd_pcm_sw_params_malloc(&software);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_any(pcm, hardware);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_rate_resample(pcm, hardware, 1);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_format(pcm, hardware, sampleFormat);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_channels(pcm, hardware, format.channels);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_rate(pcm, hardware, rate, 0);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_buffer_time_near(pcm, hardware, &bufferTime, nullptr);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_period_time_near(pcm, hardware, &periodTime, nullptr);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params(pcm, hardware);
    }
    if (error >= 0) {
        error = snd_pcm_get_params(pcm, &bufferFrames, &periodFrames);
    }
    // Start once the buffer is full; the device thread starts a shorter sound.
    if (error >= 0) {
        error = snd_pcm_sw_params_current(pcm, software);
    }
    if (error >= 0) {
        error = snd_pcm_sw_params_set_start_threshold(pcm, software, bufferFrames);
    }
    if (error >= 0) {
        error = snd_pcm_sw_params_set_avail_min(pcm, software, periodFrames);
    }
    if (error >= 0) {
        error = snd_pcm_sw_params(pcm, software);
    }
    snd_pcm_sw_params_free(software);
    snd_pcm_hw_params_free(hardware);
    if (error < 0) {
        snd_pcm_close(pcm);
        return refuse(device + " cannot play " + std::to_string(format.bitsPerSample) +
                      "-bit sound in " + std::to_string(format.channels) + " channels at " +
                      std::to_string(format.samplesPerSecond) + " Hz: " + alsaReason(error));
    }
    Stream& stream = *stream_;
    if (!stream.toDevice.valid() || !stream.toOwner.valid()) {
        snd_pcm_close(pcm);
        return refuse("cannot set up " + device + ": " + alsaReason(-errno));
    }
    stream.descriptors.resize(
        1 + static_cast<std::size_t>(std::max(0, snd_pcm_poll_descriptors_count(pcm))));
    stream.pcm = pcm;
    stream.rate = rate;
    stream.frameBytes = static_cast<unsigned>(format.channels) * format.bitsPerSample / 8;
    stream.tailFrames = std::min<snd_pcm_uframes_t>(periodFrames, rate * tailMilliseconds / 1000);
    stream.thread = std::thread([&stream] { stream.run(); });
    return true;
}

bool AlsaWaveDevice::prepare(WaveHeader& header) {
    if (stream_->pcm == nullptr || failed()) {
        return false;
    }
    header.flags.fetch_or(headerPrepared);
    return true;
}

bool AlsaWaveDevice::write(WaveHeader& header) {
    Stream& stream = *stream_;
    if (stream.pcm == nullptr || failed() || (header.flags.load() & headerPrepared) == 0) {
        return false;
    }
    header.flags.fetch_and(~headerDone);
    {
        std::lock_guard lock(stream.mutex);
        stream.queue.push_back(&header);
    }
    stream.toDevice.signal();
    return true;
}

bool AlsaWaveDevice::unprepare(WaveHeader& header) {
    if (failed() || (header.flags.load() & headerDone) == 0) {
        return false;
    }
    header.flags.fetch_and(~headerPrepared);
    return true;
}

void AlsaWaveDevice::close() {
    Stream& stream = *stream_;
    if (stream.pcm == nullptr) {
        return;
    }
    {
        std::lock_guard lock(stream.mutex);
        stream.command = Stream::Command::Close;
    }
    stream.toDevice.signal();
    stream.thread.join();
    snd_pcm_close(stream.pcm);
    stream.pcm = nullptr;
    // ALSA keeps the parsed configuration for the life of the process.
    snd_config_update_free_global();
}

void AlsaWaveDevice::abandon() {
    Stream& stream = *stream_;
    if (stream.pcm == nullptr) {
        return;
    }
    {
        std::lock_guard lock(stream.mutex);
        stream.command = Stream::Command::Drop;
        stream.queue.clear();
    }
    stream.toDevice.signal();
    stream.thread.join();
    snd_pcm_close(stream.pcm);
    stream.pcm = nullptr;
    snd_config_update_free_global();
}

std::string AlsaWaveDevice::lastError() const {
    std::lock_guard lock(stream_->mutex);
    return stream_->failure.empty() ? openError_ : stream_->failure;
}

void AlsaWaveDevice::idle(Keyboard& keyboard) {
    pollfd descriptors[2] = {
        {stream_->pcm != nullptr ? stream_->toOwner.descriptor() : -1, POLLIN, 0},
        {keyboard.pollDescriptor(), POLLIN, 0},  // poll(2) skips a negative one
    };
    if (::poll(descriptors, 2, lookAgainMilliseconds) > 0 &&
        (descriptors[0].revents & POLLIN) != 0) {
        stream_->toOwner.take();
    }
}

bool AlsaWaveDevice::failed() const {
    return stream_->failed.load();
}

std::uint64_t AlsaWaveDevice::underruns() const {
    return stream_->underruns.load();
}

std::uint64_t AlsaWaveDevice::framesPlayed() const {
    return stream_->played.load();
}

}  // namespace quintora
