#pragma once

#include <string_view>

namespace quintora {

// Where a program's words go. The banner and the echo go straight to the
// console, unbuffered and byte for byte; the fixed messages (the compile
// error, the exit line) to standard output, which is flushed at exit; a line
// for a person to standard error.
class ProgramConsole {
public:
    virtual ~ProgramConsole() = default;

    // Straight to the console; what it says back is not looked at.
    virtual void writeConsole(std::string_view bytes) = 0;
    virtual void writeOutput(std::string_view bytes) = 0;
    virtual void writeError(std::string_view bytes) = 0;
};

// The process's own console: its standard descriptors. The first call makes
// sure descriptors 0, 1 and 2 are open (on the null device where they were
// closed), so that no file opened later lands on one of them and receives
// what is meant for standard input, output or error. One platform file
// defines it.
ProgramConsole& processConsole();

}  // namespace quintora
