// quintora-export SCORE OUT: compiles the score and writes its sound to the
// file OUT instead of the speaker: WAV (8-bit unsigned, stereo, 11025 Hz), RF64
// when longer than a WAV can hold, or by OUT's ending FLAC (".flac"), Ogg
// Vorbis (".ogg"), Opus (".opus") or MP3 (".mp3"); or, when OUT ends in
// ".mid" or ".midi", the score itself as a Standard MIDI File, made from the
// score map (a MIDI file is no sound file: no mixing happens). As fast as the
// disk allows: no pacing, no keyboard.
#include "audio/export_signals.h"
#include "audio/file_wave_device.h"
#include "driver/program_arguments.h"
#include "driver/run_program.h"
#include "midi/midi_export.h"

int main(int argc, char** argv) {
    // Ctrl-C, a kill or a closed terminal leave no hidden temporary file,
    // and a closed standard output does not stop the export.
    quintora::setUpExportSignals();
    const std::vector<std::string> arguments = quintora::programArguments(argc, argv);
    quintora::ProgramSetup setup;
    setup.name = "quintora-export";
    setup.argumentCount = 3;
    setup.usage = "quintora-export SCORE OUT  (OUT.wav, .flac, .ogg, .opus, .mp3, or .mid for MIDI)";
    // A device is refused before the score is read, not once the sound is made.
    setup.checkArguments = [](const std::vector<std::string>& given) {
        return quintora::refuseUnusableSoundFileName(given[2]);
    };
    setup.useScore =
        [&arguments](const quintora::CompiledScore& score, const quintora::SoundTables& tables,
                     const quintora::ScoreMap& map) -> quintora::Result<quintora::RenderOutcome> {
        if (quintora::isMidiFileName(arguments[2])) {
            if (quintora::Status written = quintora::exportMidiFile(arguments[2], arguments[1], map,
                                                                    score.waveDefinitions);
                !written) {
                return written.error();
            }
            return quintora::RenderOutcome::Finished;
        }
        quintora::FileWaveDevice device(arguments[2], map.totalWords(), arguments[1]);
        return quintora::exportScore(score.arena, tables, device);
    };
    return quintora::runProgram(arguments, setup);
}
