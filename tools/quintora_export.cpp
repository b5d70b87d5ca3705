// quintora-export [OPTIONS] SCORE OUT: compiles the score and writes its sound
// to the file OUT instead of the speaker: WAV (8-bit unsigned, stereo, 11025
// Hz), RF64 when longer than a WAV can hold, or by OUT's ending FLAC (".flac"),
// Ogg Vorbis (".ogg"), Opus (".opus") or MP3 (".mp3"); or, when OUT ends in
// ".mid" or ".midi", the score itself as a Standard MIDI File, made from the
// score map (a MIDI file is no sound file: no mixing happens). As fast as the
// disk allows: no pacing, no keyboard. The options take a range of measures,
// leave voices out, or write one sound file per voice.
#include "audio/export_signals.h"
#include "audio/file_wave_device.h"
#include "audio/output_file.h"
#include "driver/practice.h"
#include "driver/program_arguments.h"
#include "driver/run_program.h"
#include "midi/midi_export.h"

namespace quintora {
namespace {

constexpr unsigned voiceCount = 5;

// The names the export writes: OUT, or with --stems one per voice, named
// after the name that OUT creates (on Windows without trailing dots and
// spaces: "a.flac." gives a-v1.flac), whose ending tells their kind.
std::vector<std::string> outputNames(const std::string& out, const PracticeOptions& options) {
    if (!options.stems) {
        return {out};
    }
    const std::string created = OutputFile::createdName(out);
    std::vector<std::string> names;
    for (unsigned voice = 0; voice < voiceCount; ++voice) {
        names.push_back(stemPath(created, voice));
    }
    return names;
}

// Refuses what the export cannot write whatever the score: a device as
// OUT, and, as no file's name, as the name that the stems are named after.
Status checkOutputNames(const std::string& out, const PracticeOptions& options) {
    if (options.stems && OutputFile::namesDevice(out)) {
        return deviceError("cannot write --stems beside " + out +
                           ": it is a device, not a file to name each voice's file after; name "
                           "a file (song.wav gives song-v1.wav to song-v5.wav)");
    }
    for (const std::string& name : outputNames(out, options)) {
        if (Status usable = refuseUnusableSoundFileName(name); !usable) {
            return usable;
        }
    }
    return {};
}

Result<RenderOutcome> exportWithOptions(const CompiledScore& score, const SoundTables& tables,
                                        const ScoreMap& map,
                                        const std::vector<std::string>& arguments,
                                        const PracticeOptions& options) {
    if (options.stems && options.silencedVoices != 0) {
        return Error{ErrorKind::Usage,
                     "--stems writes each voice alone: leave out --solo and --mute"};
    }
    if (isMidiFileName(arguments[2])) {
        // A MIDI file is the score itself, made from the map, not its sound.
        if (options.stems || options.silencedVoices != 0 || !options.from.empty() ||
            !options.to.empty()) {
            return Error{ErrorKind::Usage,
                         "a .mid file holds the whole score: --from, --to, --solo, --mute and "
                         "--stems are for sound files"};
        }
        if (Status written = exportMidiFile(arguments[2], arguments[1], map, score.waveDefinitions);
            !written) {
            return written.error();
        }
        return RenderOutcome::Finished;
    }
    const std::vector<std::string> names = outputNames(arguments[2], options);
    Result<RenderOutcome> outcome = RenderOutcome::Finished;
    for (unsigned n = 0; n < names.size(); ++n) {
        PracticeOptions one = options;
        if (options.stems) {
            one.silencedVoices = static_cast<std::uint8_t>(0x1F & ~(1u << n));
        }
        Result<PracticePlan> plan = planPractice(map, one);
        if (!plan) {
            return plan.error();
        }
        // Each file is complete or absent, as a single export is.
        FileWaveDevice device(names[n], plan.value().words, arguments[1]);
        outcome = exportScore(score.arena, tables, device, plan.value().render);
        if (!outcome) {
            return outcome;
        }
    }
    return outcome;
}

}  // namespace
}  // namespace quintora

int main(int argc, char** argv) {
    // Ctrl-C, a kill or a closed terminal leave no hidden temporary file,
    // and a closed standard output does not stop the export.
    quintora::setUpExportSignals();
    const std::vector<std::string> given = quintora::programArguments(argc, argv);
    quintora::PracticeOptions options;
    std::vector<std::string> arguments;  // the program's name, SCORE and OUT
    quintora::ProgramSetup setup;
    setup.name = "quintora-export";
    setup.showWarnings = true;
    setup.argumentCount = 3;
    setup.usage =
        "quintora-export [--from MEASURE] [--to MEASURE] [--solo VOICES] [--mute VOICES] "
        "[--stems] [--] SCORE OUT  (OUT.wav, .flac, .ogg, .opus, .mp3, or .mid for MIDI)";
    setup.takeOptions =
        [&options, &arguments](
            const std::vector<std::string>& all) -> quintora::Result<std::vector<std::string>> {
        quintora::Result<std::vector<std::string>> rest =
            quintora::takePracticeOptions(all, {.stems = true}, options);
        if (rest) {
            arguments = rest.value();
        }
        return rest;
    };
    // A device is refused before the score is read, not once the sound is made.
    setup.checkArguments = [&options](const std::vector<std::string>& checked) {
        return quintora::checkOutputNames(checked[2], options);
    };
    setup.useScore = [&arguments, &options](const quintora::CompiledScore& score,
                                            const quintora::SoundTables& tables,
                                            const quintora::ScoreMap& map) {
        return quintora::exportWithOptions(score, tables, map, arguments, options);
    };
    return quintora::runProgram(given, setup);
}
