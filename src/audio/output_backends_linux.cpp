#include "audio/alsa_wave_device.h"
#include "audio/null_wave_device.h"
#include "audio/output_backends.h"

namespace quintora {

namespace {

std::unique_ptr<WaveDevice> makeDefaultAlsa() {
    return makeAlsaWaveDevice();
}

constexpr OutputBackend backends[] = {
    {"alsa", "ALSA's default device (the sound server, or as ~/.asoundrc says)", makeDefaultAlsa},
    {"null", "no sound: every block taken at once, as fast as the mixer goes", makeNullWaveDevice},
};

}  // namespace

std::span<const OutputBackend> outputBackends() {
    return backends;
}

}  // namespace quintora
