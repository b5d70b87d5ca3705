// quintora SCORE on Windows: compiles the score and plays it on the default
// wave output device, until it ends or a key is pressed in the console.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "audio/null_wave_device.h"
#include "audio/system_wave_device.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "audio/winmm_wave_device.h"
#include "driver/console_keyboard_windows.h"
#include "driver/console_windows.h"
#include "driver/exit_code.h"
#include "driver/run_program.h"
#include "driver/status_line.h"

namespace quintora {
namespace {

// QUINTORA_OUTPUT=null plays nothing, as fast as the mixer goes, as on
// other systems.
std::unique_ptr<WaveDevice> makePlaybackDevice() {
    const char* output = std::getenv("QUINTORA_OUTPUT");
    if (output != nullptr && std::string_view(output) == "null") {
        return makeNullWaveDevice();
    }
    return makeSystemWaveDevice();
}

RenderOutcome play(const CompiledScore& score, const SoundTables& tables) {
    // Destroyed in reverse: the sound is stopped (after a key or a failure)
    // before the console's control handler lets go of it.
    WindowsConsole console;
    WindowsConsoleKeyboard keyboard(console);
    std::unique_ptr<WaveDevice> device = makePlaybackDevice();
    if (auto* wave = dynamic_cast<WinmmWaveDevice*>(device.get()); wave != nullptr) {
        // Ctrl-C and a closing console stop the sound before the process ends.
        console.setStopSound(
            [](void* context) { static_cast<WinmmWaveDevice*>(context)->stopNow(); }, wave);
    }
    RenderOutcome outcome;
    {
        StatusLine status(
            score.arena, tables, [&device] { return device->framesPlayed(); },
            keyboard.hasConsole());
        WaveOutput output(*device, keyboard);
        outcome = renderScore(score.arena, tables, output);
    }
    console.setStopSound(nullptr, nullptr);
    if (outcome == RenderOutcome::Finished && device->failed()) {
        throw Failure{ExitCode::Device, device->lastError()};
    }
    return outcome;
}

}  // namespace
}  // namespace quintora

int main(int argc, char** argv) {
    quintora::ProgramSetup setup;
    setup.name = "quintora";
    setup.argumentCount = 2;
    setup.usage = "quintora SCORE";
    setup.useScore = quintora::play;
    return quintora::runProgram(argc, argv, setup);
}
