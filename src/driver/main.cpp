// quintora SCORE: compiles the score and plays it on the system's sound
// output, until it ends or a key is pressed.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "audio/null_wave_device.h"
#include "audio/system_wave_device.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "driver/exit_code.h"
#include "driver/player_console.h"
#include "driver/run_program.h"
#include "driver/status_line.h"

namespace quintora {
namespace {

// QUINTORA_OUTPUT=null plays nothing, as fast as the mixer goes: for scripts
// and tests that want the player's whole run without a sound.
std::unique_ptr<WaveDevice> makePlaybackDevice() {
    const char* output = std::getenv("QUINTORA_OUTPUT");
    if (output != nullptr && std::string_view(output) == "null") {
        return makeNullWaveDevice();
    }
    return makeSystemWaveDevice();
}

RenderOutcome play(const CompiledScore& score, const SoundTables& tables, const ScoreMap& map) {
    // Destroyed in reverse: the sound is stopped (after a key or a failure),
    // the line erased and the console put back before the driver prints.
    PlayerConsole console;
    std::unique_ptr<WaveDevice> device = makePlaybackDevice();
    console.setSoundToStop(device.get());
    RenderOutcome outcome;
    {
        StatusLine status(
            map, [&device] { return device->framesPlayed(); }, console.keysStop());
        WaveOutput output(*device, console.keyboard());
        outcome = renderScore(score.arena, tables, output);
    }
    console.setSoundToStop(nullptr);  // the device goes before the console
    if (outcome == RenderOutcome::Finished && device->failed()) {
        // Failed during the last block: the closing wait ended, the song did not.
        throw Failure{ExitCode::Device, device->lastError()};
    }
    // A pause with Ctrl-Z lets the device run dry once: not its fault.
    const std::uint64_t pauses = console.pauses();
    if (const std::uint64_t underruns = device->underruns(); underruns > pauses) {
        const std::uint64_t breaks = underruns - pauses;
        processConsole().writeError("quintora: the sound broke off " + std::to_string(breaks) +
                                    (breaks == 1 ? " time" : " times") + " (the device ran dry)\n");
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
