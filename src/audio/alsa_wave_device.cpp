#include "audio/alsa_wave_device.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <vector>

#include "audio/device_thread.h"
#include "audio/stream_backend.h"
#include "audio/streaming_wave_device.h"

namespace quintora {

namespace {

// How much sound ALSA holds ahead of the speaker: enough to ride out a busy
// machine, in periods short enough to top it up often.
constexpr unsigned bufferMicroseconds = 500000;
constexpr unsigned periodMicroseconds = 50000;
// A write waiting for room counts the frames heard at least this often.
constexpr int lookAgainMilliseconds = 250;

const char* const remedy =
    " (choose the output in ~/.asoundrc, or write the score to a file with "
    "quintora-export SCORE OUT.wav)";

// ALSA reports each error on stderr as well as in its result; the result is
// what the person is told, in one line.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaStream final : public StreamBackend {
public:
    explicit AlsaStream(std::string pcmName) : pcmName_(std::move(pcmName)) {}

    ~AlsaStream() override { [[maybe_unused]] Status closed = close(); }

    Status open(const WaveFormat& format) override;
    Status write(std::span<const std::uint8_t> bytes, std::stop_token stop) override;
    std::uint64_t framesPending() override;
    Status drain() override;

    void drop() override { snd_pcm_drop(pcm_); }

    Status close() override;

    std::uint64_t framesPlayed() const override { return played_.load(); }

    std::uint64_t underruns() const override { return underruns_.load(); }

private:
    static Status refuse(std::string why) { return deviceError(std::move(why) + remedy); }

    // Recovers from what a call reported; 0, or the error that remains.
    int recover(int code);
    // Waits up to `milliseconds` for room in ALSA's buffer, or for a stop
    // request (interrupt_); 0, or the error of a device that has failed.
    int waitForRoom(int milliseconds);
    // Updates the frames heard from the delay that the device reports.
    void countPlayed();
    // The stream starts by itself once its buffer is full; sound shorter than
    // that, or the end of a song, must be started by hand.
    void startIfWaiting();

    std::string pcmName_;
    snd_pcm_t* pcm_ = nullptr;
    unsigned frameBytes_ = 1;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 1;
    WakeUp interrupt_;                 // set by a stop request
    std::vector<pollfd> descriptors_;  // interrupt_, then ALSA's own
    std::uint64_t written_ = 0;        // frames handed to ALSA since opening
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> underruns_{0};
};

Status AlsaStream::open(const WaveFormat& format) {
    if (format.formatTag != 1 || format.bitsPerSample != 8) {
        return refuse("the audio device is asked for a format it does not know");
    }
    const std::string device = "the audio device \"" + pcmName_ + "\"";

    snd_lib_error_set_handler(ignoreAlsaError);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so that a busy device refuses at once instead of waiting.
    int error = snd_pcm_open(&pcm, pcmName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        return refuse("cannot open " + device + ": " + snd_strerror(error));
    }
    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_uframes_t periodFrames = 0;
    unsigned rate = format.samplesPerSecond;
    unsigned bufferTime = bufferMicroseconds;
    unsigned periodTime = periodMicroseconds;
    // Each step runs only while the ones before it succeeded. The rate is set
    // exactly: a device that would play at another rate is a refusal, never a
    // song at the wrong speed.
    const std::initializer_list<std::function<int()>> steps = {
        [&] { return snd_pcm_hw_params_malloc(&hardware); },
        [&] { return snd_pcm_sw_params_malloc(&software); },
        [&] { return snd_pcm_hw_params_any(pcm, hardware); },
        [&] { return snd_pcm_hw_params_set_rate_resample(pcm, hardware, 1); },
        [&] { return snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED); },
        [&] { return snd_pcm_hw_params_set_format(pcm, hardware, SND_PCM_FORMAT_U8); },
        [&] { return snd_pcm_hw_params_set_channels(pcm, hardware, format.channels); },
        [&] { return snd_pcm_hw_params_set_rate(pcm, hardware, rate, 0); },
        [&] { return snd_pcm_hw_params_set_buffer_time_near(pcm, hardware, &bufferTime, nullptr); },
        [&] { return snd_pcm_hw_params_set_period_time_near(pcm, hardware, &periodTime, nullptr); },
        [&] { return snd_pcm_hw_params(pcm, hardware); },
        [&] { return snd_pcm_get_params(pcm, &bufferFrames_, &periodFrames); },
        // Start once the buffer is full; startIfWaiting() starts a shorter sound.
        [&] { return snd_pcm_sw_params_current(pcm, software); },
        [&] { return snd_pcm_sw_params_set_start_threshold(pcm, software, bufferFrames_); },
        [&] { return snd_pcm_sw_params_set_avail_min(pcm, software, periodFrames); },
        [&] { return snd_pcm_sw_params(pcm, software); },
    };
    for (const auto& step : steps) {
        if ((error = step()) < 0) {
            break;
        }
    }
    snd_pcm_sw_params_free(software);
    snd_pcm_hw_params_free(hardware);
    if (error < 0) {
        snd_pcm_close(pcm);
        return refuse(device + " cannot play " + std::to_string(format.bitsPerSample) +
                      "-bit sound in " + std::to_string(format.channels) + " channels at " +
                      std::to_string(format.samplesPerSecond) + " Hz: " + snd_strerror(error));
    }
    if (!interrupt_.valid()) {
        snd_pcm_close(pcm);
        return refuse("cannot set up " + device + ": no event for waiting");
    }
    descriptors_.resize(1 +
                        static_cast<std::size_t>(std::max(0, snd_pcm_poll_descriptors_count(pcm))));
    pcm_ = pcm;
    periodFrames_ = std::max<snd_pcm_uframes_t>(1, periodFrames);
    frameBytes_ = static_cast<unsigned>(format.channels) * format.bitsPerSample / 8;
    return {};
}

int AlsaStream::recover(int code) {
    switch (code) {
        case -EINTR:
        case -EAGAIN:
            return 0;
        case -EPIPE: {  // underrun: the buffer ran dry, play on from here
            const int prepared = snd_pcm_prepare(pcm_);
            if (prepared == 0) {
                underruns_.fetch_add(1);
                played_.store(written_);  // run dry: all that was written has been heard
            }
            return prepared;
        }
        case -ESTRPIPE:  // the system was suspended
            return snd_pcm_recover(pcm_, code, 1);
        default:
            return code;
    }
}

int AlsaStream::waitForRoom(int milliseconds) {
    descriptors_[0] = {static_cast<int>(interrupt_.nativeHandle()), POLLIN, 0};
    const int count =
        std::max(0, snd_pcm_poll_descriptors(pcm_, descriptors_.data() + 1,
                                             static_cast<unsigned>(descriptors_.size() - 1)));
    if (::poll(descriptors_.data(), static_cast<nfds_t>(1 + count), milliseconds) <= 0) {
        return 0;
    }
    if ((descriptors_[0].revents & POLLIN) != 0) {
        interrupt_.take();
        return 0;  // the caller looks at its stop request
    }
    unsigned short events = 0;
    snd_pcm_poll_descriptors_revents(pcm_, descriptors_.data() + 1, static_cast<unsigned>(count),
                                     &events);
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        // Not room but trouble: find out which, so that the next write does
        // not meet the same wall with the same wait.
        switch (snd_pcm_state(pcm_)) {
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
    return 0;
}

Status AlsaStream::write(std::span<const std::uint8_t> bytes, std::stop_token stop) {
    // A stop request (a key, a failure of the program) wakes the wait at once.
    const std::stop_callback wake(stop, [this] { interrupt_.signal(); });
    std::size_t offset = 0;
    while (offset < bytes.size() && !stop.stop_requested()) {
        // A period at a time: handed the whole buffer in one call, ALSA's
        // pulse plugin takes a second buffer's worth at the start and counts
        // it as gone from its buffer before the server has played a frame.
        const snd_pcm_uframes_t frames =
            std::min<snd_pcm_uframes_t>((bytes.size() - offset) / frameBytes_, periodFrames_);
        if (frames == 0) {
            break;
        }
        const snd_pcm_sframes_t done = snd_pcm_writei(pcm_, bytes.data() + offset, frames);
        int error = 0;
        if (done >= 0) {
            offset += static_cast<std::size_t>(done) * frameBytes_;
            written_ += static_cast<std::uint64_t>(done);
            if (static_cast<snd_pcm_uframes_t>(done) == frames) {
                continue;
            }
        } else {
            error = recover(static_cast<int>(done));
        }
        if (error == 0) {
            error = waitForRoom(lookAgainMilliseconds);
            countPlayed();
        }
        if (error < 0) {
            return deviceError(std::string("the audio device failed during playback: ") +
                               snd_strerror(error));
        }
    }
    return {};
}

void AlsaStream::countPlayed() {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) != 0 || delay < 0) {
        delay = 0;  // not running (or run dry): nothing is still to be heard
    }
    // Nor is a frame heard while it is still in ALSA's buffer. A sound
    // server's delay runs on its own clock from the start, though the server
    // may play nothing for a second and more (one just started), and then
    // holds that clock until the sound catches up; the frames the server
    // takes leave the buffer only as it plays them. On a sound card the
    // delay is the larger and wins.
    if (const snd_pcm_sframes_t room = snd_pcm_avail(pcm_); room >= 0) {
        const auto buffer = static_cast<snd_pcm_sframes_t>(bufferFrames_);
        delay = std::max(delay, buffer - std::min(room, buffer));
    }
    delay = std::min<snd_pcm_sframes_t>(delay, static_cast<snd_pcm_sframes_t>(written_));
    // Never back: after a recovery (a pause with Ctrl-Z among them) the
    // delay a sound server reports can for a while count more than it holds.
    played_.store(std::max(played_.load(), written_ - static_cast<std::uint64_t>(delay)));
}

void AlsaStream::startIfWaiting() {
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && written_ > played_.load()) {
        snd_pcm_start(pcm_);
    }
}

std::uint64_t AlsaStream::framesPending() {
    startIfWaiting();
    countPlayed();
    // Judged by ALSA's own buffer, not by the delay, which may include a
    // sound server's latency: the drain must begin before the buffer runs
    // dry, or the stream stops short and the end is cut off.
    const snd_pcm_sframes_t room = snd_pcm_avail(pcm_);
    if (room < 0) {
        return 0;  // run dry, or failed: nothing is waiting in the buffer
    }
    return static_cast<std::uint64_t>(
        std::max<snd_pcm_sframes_t>(0, static_cast<snd_pcm_sframes_t>(bufferFrames_) - room));
}

Status AlsaStream::drain() {
    // Blocks until what ALSA holds has been heard.
    startIfWaiting();
    snd_pcm_nonblock(pcm_, 0);
    snd_pcm_drain(pcm_);
    played_.store(written_);
    return {};
}

Status AlsaStream::close() {
    if (pcm_ != nullptr) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        // ALSA keeps the parsed configuration for the life of the process.
        snd_config_update_free_global();
    }
    return {};
}

}  // namespace

std::unique_ptr<WaveDevice> makeAlsaWaveDevice(const std::string& pcmName) {
    return std::make_unique<StreamingWaveDevice>(std::make_unique<AlsaStream>(pcmName));
}

}  // namespace quintora
