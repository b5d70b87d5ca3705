#include "audio/null_wave_device.h"
#include "audio/output_backends.h"
#include "audio/winmm_wave_device.h"

namespace quintora {

namespace {

constexpr OutputBackend backends[] = {
    {"winmm", "Windows' default output device, through the multimedia wave output",
     makeWinmmWaveDevice},
    {"null", "no sound: every block taken at once, as fast as the mixer goes", makeNullWaveDevice},
};

}  // namespace

std::span<const OutputBackend> outputBackends() {
    return backends;
}

}  // namespace quintora
