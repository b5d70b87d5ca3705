#include "driver/terminal.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace quintora {

namespace {

// Signals that end or stop the process with the terminal in key mode, and
// SIGCONT, after which key mode is set again.
constexpr std::array<int, 6> handledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

// The one process-wide state: what the signal handlers must reach. The owning
// thread changes it only with the handled signals blocked, and each handler
// blocks the others, so no two of them ever change it at once.
struct TerminalState {
    volatile std::sig_atomic_t descriptor = -1;  // -1: no Terminal alive
    volatile std::sig_atomic_t keyModeOn = 0;    // `saved` holds the mode to put back
    volatile std::sig_atomic_t statusLineShown = 0;
    termios saved{};
    std::array<struct sigaction, handledSignals.size()> previous{};
    std::array<bool, handledSignals.size()> installed{};
};

TerminalState terminalState;

// Everything below that a handler calls is async-signal-safe.

void enterKeyMode() {
    const int descriptor = terminalState.descriptor;
    if (descriptor < 0 || terminalState.keyModeOn != 0 || !inForegroundOf(descriptor)) {
        return;
    }
    termios mode{};
    if (tcgetattr(descriptor, &mode) != 0) {
        return;
    }
    // The mode is taken afresh each time: after a stop, the shell may have
    // handed the terminal back in a mode of its own choosing.
    terminalState.saved = mode;
    termios keys = mode;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C is a signal
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: a key typed before playback must still be read.
    if (tcsetattr(descriptor, TCSANOW, &keys) == 0) {
        terminalState.keyModeOn = 1;
    }
}

void leaveKeyMode() {
    if (terminalState.keyModeOn == 0) {
        return;
    }
    // Should the process have lost the foreground meanwhile, SIGTTOU would
    // stop it in tcsetattr; blocked, the mode is put back all the same.
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ttou, &before);
    tcsetattr(terminalState.descriptor, TCSANOW, &terminalState.saved);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    terminalState.keyModeOn = 0;
}

void setDefaultAction(int signal) {
    struct sigaction action {};

    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void onTerminate(int signal);
void onStop(int signal);
void onContinue(int signal);

struct sigaction handlerFor(int signal) {
    struct sigaction action {};

    action.sa_handler = signal == SIGTSTP ? onStop : signal == SIGCONT ? onContinue : onTerminate;
    sigemptyset(&action.sa_mask);
    for (int other : handledSignals) {
        sigaddset(&action.sa_mask, other);
    }
    action.sa_flags = SA_RESTART;
    return action;
}

void onTerminate(int signal) {
    const int savedErrno = errno;
    leaveKeyMode();
    eraseStatusLine();
    // End as the signal would have ended the process, so that the parent
    // sees the cause (a shell reports 128 + the signal's number): the raised
    // signal is blocked while this handler runs and strikes when it returns.
    setDefaultAction(signal);
    raise(signal);
    errno = savedErrno;
}

void onStop(int signal) {
    const int savedErrno = errno;
    leaveKeyMode();
    eraseStatusLine();
    // Stop for real: the default action, let through now. (A process group
    // without a parent in the session is not stopped by the kernel; then
    // this simply goes on.)
    setDefaultAction(signal);
    raise(signal);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    // Continued.
    const struct sigaction again = handlerFor(signal);
    sigaction(signal, &again, nullptr);
    enterKeyMode();
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    // Continued in the foreground (fg): keys again. In the background (bg)
    // this does nothing, and the next SIGCONT, from fg, comes here again.
    enterKeyMode();
    errno = savedErrno;
}

}  // namespace

TerminalSignalsBlocked::TerminalSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : handledSignals) {
        sigaddset(&set, signal);
    }
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

TerminalSignalsBlocked::~TerminalSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

Terminal::Terminal() {
    // O_NOCTTY: never acquire a terminal. Non-blocking on this open file
    // description only, which the shell does not share.
    descriptor_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) {
        descriptor_ = -1;  // no controlling terminal: no keys, nothing to restore
        return;
    }
    TerminalSignalsBlocked blocked;
    terminalState.descriptor = descriptor_;
    terminalState.keyModeOn = 0;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        const int signal = handledSignals[i];

        struct sigaction current {};

        sigaction(signal, nullptr, &current);
        // A signal that was ignored when the program started (nohup, a
        // background job of a script) stays ignored.
        terminalState.installed[i] = current.sa_handler != SIG_IGN;
        if (terminalState.installed[i]) {
            const struct sigaction ours = handlerFor(signal);
            sigaction(signal, &ours, &terminalState.previous[i]);
        }
    }
    enterKeyMode();
}

Terminal::~Terminal() {
    if (descriptor_ < 0) {
        return;
    }
    {
        TerminalSignalsBlocked blocked;
        leaveKeyMode();
        for (std::size_t i = 0; i < handledSignals.size(); ++i) {
            if (terminalState.installed[i]) {
                sigaction(handledSignals[i], &terminalState.previous[i], nullptr);
                terminalState.installed[i] = false;
            }
        }
        terminalState.descriptor = -1;
    }  // a signal that came meanwhile strikes here, with the mode put back
    ::close(descriptor_);
}

bool inForegroundOf(int descriptor) {
    const pid_t group = tcgetpgrp(descriptor);
    return group != -1 && group == getpgrp();
}

bool Terminal::inForeground() const {
    return descriptor_ >= 0 && inForegroundOf(descriptor_);
}

void eraseStatusLine() {
    if (terminalState.statusLineShown != 0) {
        constexpr char erase[] = "\r\033[K";
        [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, erase, sizeof erase - 1);
    }
}

void setStatusLineShown(bool shown) {
    terminalState.statusLineShown = shown ? 1 : 0;
}

}  // namespace quintora
