#pragma once

namespace quintora {

// Exit statuses of every program.
enum class ExitCode : int {
    Success = 0,
    Usage = 1,   // wrong argument count, file cannot be opened or read
    Memory = 2,  // memory ran out
    Score = 3,   // a fault in the score
    Device = 4,  // the audio device, the export file or (the listing on) standard output refused
};

}  // namespace quintora
