#pragma once

#include <string>

#include "audio/streaming_wave_device.h"

namespace quintora {

// Plays on an ALSA PCM, "default" unless told otherwise: the system's default
// output, which a person redirects in ~/.asoundrc. Opened for the device
// format (8-bit unsigned stereo at exactly 11025 Hz), with ALSA's plug layer
// converting where the hardware cannot; an underrun is recovered and counted.
// makeSystemWaveDevice() gives one of these on Linux.
class AlsaWaveDevice final : public StreamingWaveDevice {
public:
    explicit AlsaWaveDevice(std::string pcmName = "default");
};

}  // namespace quintora
