#pragma once

#include <csignal>
#include <cstdint>

namespace quintora {

// Whether this process is in the foreground process group of the terminal on
// `descriptor` (false when it is no terminal). Async-signal-safe.
bool inForegroundOf(int descriptor);

// The controlling terminal while a score plays. Constructing one opens
// /dev/tty and, when the process is in the terminal's foreground process
// group, switches it to key mode (non-canonical, no echo, applied at once so
// that a key typed before is still there to be read). The mode it found is
// put back on every way out: destruction, every catchable signal that ends
// the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, the
// real-time ones and the others, which then end it as they would have, the
// status line erased first), and a stop with Ctrl-Z (key mode is set again
// when the process continues in the foreground, or, as no SIGCONT comes for
// a job that runs, when keepKeyMode finds it there).
//
// Two players on one terminal (in one job, or one piped into the other)
// leave it as it was before the first: a player that finds key mode already
// set takes the mode it was made from (line editing and echo on) as the one
// to put back, a player puts the mode back only while the terminal is still
// in key mode, and keepKeyMode sets key mode again after the other one put
// the terminal back.
//
// With no controlling terminal, or while the process is in a background
// process group, the terminal is never touched. At most one exists at a time:
// the saved mode is the process-wide state that the signal handlers reach.
class Terminal {
public:
    Terminal();
    ~Terminal();

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The terminal's descriptor, non-blocking; -1 when there is none.
    int descriptor() const { return descriptor_; }

    // Whether this process is in the terminal's foreground process group, so
    // that it may read keys; asked afresh on every call.
    bool inForeground() const;

    // Sets key mode when the process is in the foreground and the terminal
    // is not in key mode: brought to the foreground without a SIGCONT (fg
    // of a job started with & or continued with bg), or put back by another
    // player that ended. For the keyboard, which calls it on every look.
    void keepKeyMode();

    // How often the process was continued (SIGCONT) since this was made: a
    // pause with Ctrl-Z lets the device run dry once, which is no fault.
    std::uint64_t continues() const;

private:
    int descriptor_ = -1;
};

// Blocks, in the calling thread and for its life, the signals whose handlers
// put the terminal back. A thread started meanwhile keeps them blocked, so
// that they all reach the program's own thread and no two handlers run at once.
class TerminalSignalsBlocked {
public:
    TerminalSignalsBlocked();
    ~TerminalSignalsBlocked();

    TerminalSignalsBlocked(const TerminalSignalsBlocked&) = delete;
    TerminalSignalsBlocked& operator=(const TerminalSignalsBlocked&) = delete;

private:
    sigset_t before_;
};

// Tells the signal handlers that a status line stands on standard error, so
// that a signal which stops or ends the process erases it first.
void setStatusLineShown(bool shown);

// Erases the status line from the terminal, if one is shown. Async-signal-safe.
void eraseStatusLine();

}  // namespace quintora
