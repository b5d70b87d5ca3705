// quintora-export-check SCORE OUT LIMIT: quintora-export with a plain WAV
// limited to LIMIT data bytes, so that a short score is written as RF64 as a
// long one would be. Built for Linux and for Windows, to compare their files.
#include <cstdlib>

#include "audio/file_wave_device.h"
#include "driver/run_program.h"

int main(int argc, char** argv) {
    quintora::ProgramSetup setup;
    setup.name = "quintora-export-check";
    setup.argumentCount = 4;
    setup.usage = "quintora-export-check SCORE OUT LIMIT";
    setup.showBannerAndEcho = false;
    setup.useScore = [argv](const quintora::CompiledScore& score,
                            const quintora::SoundTables& tables, const quintora::ScoreMap& map) {
        quintora::FileWaveDevice device(argv[2], map.totalWords(), argv[1],
                                        std::strtoull(argv[3], nullptr, 10));
        return quintora::exportScore(score.arena, tables, device);
    };
    return quintora::runProgram(argc, argv, setup);
}
