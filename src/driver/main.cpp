// quintora SCORE: compiles the score and plays it on the default audio device.
#include "driver/exit_code.h"
#include "driver/run_program.h"

int main(int argc, char** argv) {
    quintora::ProgramSpec spec;
    spec.argumentCount = 2;
    spec.play = [](const quintora::Compilation&, const quintora::SoundTables&,
                   char**) -> quintora::RenderOutcome {
        throw quintora::Failure{quintora::ExitCode::Device,
                                "no audio device available; quintora-export SCORE OUT.wav "
                                "writes the score to a file instead"};
    };
    return quintora::runProgram(argc, argv, spec);
}
