// quintora [OPTIONS] SCORE: compiles the score and plays it on the system's
// sound output, until it ends or a key is pressed: the whole song, or a range
// of its measures, once or in a loop, with voices left out.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "audio/file_identity.h"
#include "audio/output_backends.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "driver/follow_stream.h"
#include "driver/player_console.h"
#include "driver/practice.h"
#include "driver/run_program.h"
#include "driver/status_line.h"

namespace quintora {
namespace {

Result<RenderOutcome> play(const CompiledScore& score, const SoundTables& tables,
                           const ScoreMap& map, const PracticeOptions& options) {
    Result<PracticePlan> planned = planPractice(map, options);
    if (!planned) {
        return planned.error();
    }
    const PracticePlan& plan = planned.value();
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
        const auto heard = [&device] { return device->framesPlayed(); };
        std::optional<StatusRange> range;
        if (plan.ranged || plan.render.loop) {
            range = StatusRange{plan.render.from, plan.render.to, plan.firstMeasure,
                                plan.lastMeasure, plan.render.loop};
        }
        StatusLine status(map, heard, console.keysStop(), range);
        std::unique_ptr<FollowStream> follow;
        if (!options.follow.empty()) {
            Result<std::unique_ptr<FollowStream>> opened =
                FollowStream::open(options.follow, map, plan, heard);
            if (!opened) {
                return opened.error();
            }
            follow = std::move(opened.value());
        }
        {
            FollowStreamKeys keys(console.keyboard(), follow.get());
            WaveOutput output(*device, keys);
            outcome = renderScore(score.arena, tables, output, plan.render);
        }
        // With the sound played out or stopped, the lines of what was heard.
        if (follow != nullptr) {
            if (Status finished = follow->finish(); !finished && outcome) {
                outcome = finished.error();
            }
        }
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
    quintora::PracticeOptions options;
    quintora::ProgramSetup setup;
    setup.name = "quintora";
    setup.showWarnings = true;
    setup.argumentCount = 2;
    setup.usage =
        "quintora [--from MEASURE] [--to MEASURE] [--loop] [--solo VOICES] [--mute VOICES] "
        "[--follow FILE] [--] SCORE";
    setup.takeOptions = [&options](const std::vector<std::string>& arguments) {
        return quintora::takePracticeOptions(arguments, {.loop = true, .follow = true}, options);
    };
    // Not even emptied: the follow stream over the score would lose it.
    setup.checkArguments =
        [&options](const std::vector<std::string>& arguments) -> quintora::Status {
        if (!options.follow.empty() && quintora::isSameFile(options.follow, arguments[1])) {
            return quintora::Error{
                quintora::ErrorKind::Usage,
                "--follow " + options.follow + ": it is the score being played; name another file"};
        }
        return {};
    };
    setup.useScore = [&options](const quintora::CompiledScore& score,
                                const quintora::SoundTables& tables,
                                const quintora::ScoreMap& map) {
        return quintora::play(score, tables, map, options);
    };
    return quintora::endPlayer(quintora::runProgram(argc, argv, setup));
}
