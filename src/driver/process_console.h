#pragma once

#include <string>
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

    // Whether the console is a terminal, which a score's control bytes
    // could drive.
    virtual bool consoleIsTerminal() { return false; }

    virtual void writeOutput(std::string_view bytes) = 0;
    virtual void writeError(std::string_view bytes) = 0;

    // Flushes standard output and tells what of it was lost: the messages
    // of writeOutput, and what a program prints there itself (the listing of
    // quintora-dump). "cannot write standard output: WHY", or empty when all
    // of it got there. The console writes are not counted: the banner and
    // echo are for a person who watches, and a player started with
    // standard output closed, as a service may be, still plays.
    virtual std::string lostOutput() { return {}; }
};

// The process's own console: its standard descriptors. The first call makes
// sure descriptors 0, 1 and 2 are open (on the null device where they were
// closed), so that no file opened later lands on one of them and receives
// what is meant for standard input, output or error; opened in the direction
// the descriptor is not used, so that writing to a closed standard output
// still fails and is seen. One platform file defines it.
ProgramConsole& processConsole();

}  // namespace quintora
