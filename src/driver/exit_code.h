#pragma once

#include <string>

namespace quintora {

// Exit statuses of every program.
enum class ExitCode : int {
    Success = 0,
    Usage = 1,   // wrong argument count, file cannot be opened or read
    Memory = 2,  // memory ran out
    Score = 3,   // a fault in the score
    Device = 4,  // the audio device, the export file or (the listing on) standard output refused
};

// A failure other than a fault in the score, on its way to the driver, which
// prints the exit line (and `detail`, if any, as one stderr line) and exits.
struct Failure {
    ExitCode code;
    std::string detail;
};

}  // namespace quintora
