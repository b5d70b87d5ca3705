// quintora SCORE: compiles the score and plays it on the default audio device,
// until it ends or a key is pressed.
#include <cstdio>
#include <memory>

#include "audio/alsa_wave_device.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "driver/console_keyboard.h"
#include "driver/exit_code.h"
#include "driver/run_program.h"
#include "driver/status_line.h"
#include "driver/terminal.h"

namespace {

// The one place that knows which backend the player uses.
std::unique_ptr<quintora::AlsaWaveDevice> makePlaybackDevice() {
    return std::make_unique<quintora::AlsaWaveDevice>("default");
}

quintora::RenderOutcome play(const quintora::Compilation& compilation,
                             const quintora::SoundTables& tables) {
    // Destroyed in reverse: the sound is stopped (after a key or a failure),
    // the line erased and the terminal put back before the driver prints.
    quintora::Terminal terminal;
    quintora::ConsoleKeyboard keyboard(terminal);
    std::unique_ptr<quintora::AlsaWaveDevice> device = makePlaybackDevice();
    quintora::RenderOutcome outcome;
    {
        quintora::StatusLine status(
            compilation.arena, tables, [&device] { return device->framesPlayed(); },
            keyboard.hasTerminal());
        quintora::WaveOutput output(*device, keyboard);
        outcome = quintora::renderScore(compilation.arena, tables, output);
    }
    if (outcome == quintora::RenderOutcome::Finished && device->failed()) {
        // Failed during the last block: the closing wait ended, the song did not.
        throw quintora::Failure{quintora::ExitCode::Device, device->lastError()};
    }
    if (const std::uint64_t underruns = device->underruns(); underruns > 0) {
        std::fprintf(stderr, "quintora: the sound broke off %llu time%s (the device ran dry)\n",
                     static_cast<unsigned long long>(underruns), underruns == 1 ? "" : "s");
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    quintora::openStandardDescriptors();
    quintora::ProgramSetup setup;
    setup.argumentCount = 2;
    setup.play = [](const quintora::Compilation& compilation, const quintora::SoundTables& tables,
                    char**) { return play(compilation, tables); };
    return quintora::runProgram(argc, argv, setup);
}
