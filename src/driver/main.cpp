// quintora SCORE: compiles the score and plays it on the system's sound
// output, until it ends or a key is pressed.
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/output_backends.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "driver/player_console.h"
#include "driver/run_program.h"
#include "driver/status_line.h"

namespace quintora {
namespace {

Result<RenderOutcome> play(const CompiledScore& score, const SoundTables& tables,
                           const ScoreMap& map) {
    // QUINTORA_OUTPUT names the output (null: no sound, as fast as the mixer
    // goes); unset or empty, the system's own.
    const char* name = std::getenv("QUINTORA_OUTPUT");
    Result<std::unique_ptr<WaveDevice>> made = makeOutput(name != nullptr ? name : "");
    if (!made) {
        return made.error();
    }
    std::unique_ptr<WaveDevice> device = std::move(made.value());
    // Destroyed in reverse: the sound is stopped (after a key or a failure),
    // the line erased and the console put back before the driver prints.
    PlayerConsole console;
    console.setSoundToStop(device.get());
    Result<RenderOutcome> outcome = RenderOutcome::Finished;
    {
        StatusLine status(
            map, [&device] { return device->framesPlayed(); }, console.keysStop());
        WaveOutput output(*device, console.keyboard());
        outcome = renderScore(score.arena, tables, output);
    }
    console.setSoundToStop(nullptr);  // the device goes before the console
    if (!outcome) {
        return outcome;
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
    return quintora::endPlayer(quintora::runProgram(argc, argv, setup));
}
