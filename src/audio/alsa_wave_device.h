#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/wave_device.h"

namespace quintora {

// Plays blocks on an ALSA PCM, "default" unless told otherwise: the system's
// default output, which a person redirects in ~/.asoundrc. Opened for the
// device format (8-bit unsigned stereo at 11025 Hz), with ALSA converting
// where the hardware cannot.
//
// A thread of its own feeds queued blocks to ALSA one after another, with no
// gap, and marks a block done once ALSA has taken all of it. The block queued
// last is marked done only when its sound has all but played out (the last
// few tens of milliseconds), so that the closing wait, which watches the
// keyboard, lasts until the end of the song; close() then plays out the rest.
// An underrun is recovered and counted. A failure for good (a device
// unplugged, a sound server gone) marks every queued block done, so no wait
// hangs, and refuses every later operation with lastError() saying why.
//
// Every ALSA call after open() happens on the device thread; other threads
// see only the header flags and the counters.
class AlsaWaveDevice final : public WaveDevice {
public:
    explicit AlsaWaveDevice(std::string pcmName = "default");
    // Still open: stops the sound at once, as abandon() does, and closes.
    ~AlsaWaveDevice() override;

    AlsaWaveDevice(const AlsaWaveDevice&) = delete;
    AlsaWaveDevice& operator=(const AlsaWaveDevice&) = delete;

    bool open(const WaveFormat& format) override;
    bool prepare(WaveHeader& header) override;
    bool write(WaveHeader& header) override;
    // Refused while the block is still queued, as a device refuses a block
    // that is still playing.
    bool unprepare(WaveHeader& header) override;
    // Plays out what is queued (snd_pcm_drain), then closes.
    void close() override;
    // Stops the sound at once (snd_pcm_drop: what is queued is thrown away,
    // not played) and lets go of every block.
    void abandon() override;
    std::string lastError() const override;
    // Blocks until the device thread marks a block done, a key arrives on the
    // keyboard's descriptor, or a quarter of a second has passed.
    void idle(Keyboard& keyboard) override;

    // Whether the device failed for good after opening (lastError() says why).
    bool failed() const;
    // Underruns met and recovered from since opening.
    std::uint64_t underruns() const;
    // Frames (output words) heard so far, as the device reports its delay.
    std::uint64_t framesPlayed() const;

private:
    struct Stream;
    std::string pcmName_;
    std::unique_ptr<Stream> stream_;
    std::string openError_;
};

}  // namespace quintora
