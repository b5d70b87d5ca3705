#include "driver/terminal.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

namespace quintora {

namespace {

// The signals handled while a Terminal lives: every catchable one whose
// default action ends the process (the real-time ones included), SIGTSTP,
// after which the process stops for real, and SIGCONT, after which key mode
// is set again. Faults (SIGSEGV and the like) strike the thread that caused
// them; the others are blocked in every thread but the program's own, so
// that they all reach it and no two handlers run at once.
constexpr std::array<int, 7> faultSignals = {SIGABRT, SIGBUS, SIGFPE, SIGILL,
                                             SIGSEGV, SIGSYS, SIGTRAP};
constexpr std::array<int, 14> fixedSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                              SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM,
                                              SIGPOLL, SIGXCPU, SIGXFSZ, SIGTSTP};

bool isFault(int signal) {
    return std::find(faultSignals.begin(), faultSignals.end(), signal) != faultSignals.end();
}

// Calls `use` for every handled signal.
template <typename Use>
void forEachHandledSignal(Use use) {
    for (int signal : faultSignals) {
        use(signal);
    }
    for (int signal : fixedSignals) {
        use(signal);
    }
#ifdef SIGSTKFLT
    use(SIGSTKFLT);
#endif
#ifdef SIGPWR
    use(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        use(signal);
    }
    use(SIGCONT);
}

// The one process-wide state: what the signal handlers must reach. The owning
// thread changes it only with the handled signals blocked, and each handler
// blocks the others, so no two of them ever change it at once.
struct TerminalState {
    volatile std::sig_atomic_t descriptor = -1;  // -1: no Terminal alive
    volatile std::sig_atomic_t keyModeOn = 0;    // `saved` holds the mode to put back
    volatile std::sig_atomic_t statusLineShown = 0;
    volatile std::sig_atomic_t continues = 0;
    termios saved{};
    std::array<struct sigaction, NSIG> previous{};
    std::array<bool, NSIG> installed{};
};

TerminalState terminalState;

// Everything below that a handler calls is async-signal-safe.

// Key mode as a player sets it: no line editing, no echo. Found at the
// start, it is another player's on the same terminal (two in one job, or one
// piped into the other), not the mode the person left it in.
bool isKeyMode(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
}

void enterKeyMode() {
    const int descriptor = terminalState.descriptor;
    if (descriptor < 0 || !inForegroundOf(descriptor)) {
        return;
    }
    termios mode{};
    if (tcgetattr(descriptor, &mode) != 0) {
        return;
    }
    if (isKeyMode(mode)) {
        if (terminalState.keyModeOn == 0) {
            // Another player's key mode: the one to put back is the mode it
            // was made from, with line editing and echo.
            terminalState.saved = mode;
            terminalState.saved.c_lflag |= ICANON | ECHO;
            terminalState.keyModeOn = 1;
        }
        return;
    }
    // The mode is taken afresh each time: after a stop, the shell may have
    // handed the terminal back in a mode of its own choosing, and another
    // player that ended may have put it back meanwhile.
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
    terminalState.keyModeOn = 0;
    const int descriptor = terminalState.descriptor;
    // Only a key mode in the foreground is put back: a mode found otherwise
    // is no longer this player's (another one that ended put the terminal
    // back already, or the job in front has a mode of its own).
    termios mode{};
    if (!inForegroundOf(descriptor) || tcgetattr(descriptor, &mode) != 0 || !isKeyMode(mode)) {
        return;
    }
    // Should the process lose the foreground right here, SIGTTOU would stop
    // it in tcsetattr; blocked, the mode is put back all the same.
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ttou, &before);
    tcsetattr(descriptor, TCSANOW, &terminalState.saved);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void setDefaultAction(int signal) {
    struct sigaction action {};

    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void onTerminate(int signal, siginfo_t* info, void*);
void onStop(int signal);
void onContinue(int signal);

struct sigaction handlerFor(int signal) {
    struct sigaction action {};

    if (signal == SIGTSTP || signal == SIGCONT) {
        action.sa_handler = signal == SIGTSTP ? onStop : onContinue;
        action.sa_flags = SA_RESTART;
    } else {
        action.sa_sigaction = onTerminate;
        action.sa_flags = SA_RESTART | SA_SIGINFO;
    }
    sigemptyset(&action.sa_mask);
    forEachHandledSignal([&action](int other) { sigaddset(&action.sa_mask, other); });
    return action;
}

void onTerminate(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    leaveKeyMode();
    eraseStatusLine();
    // End as the signal would have ended the process, so that the parent
    // sees the cause (a shell reports 128 + the signal's number): with the
    // action it had before (the default, or a sanitizer's report), the
    // raised signal is blocked while this handler runs and strikes when it
    // returns. A fault of the program itself (si_code above 0) is not
    // raised: it strikes again as its instruction runs again, so that a
    // sanitizer's report still sees where.
    if (terminalState.installed[static_cast<std::size_t>(signal)]) {
        sigaction(signal, &terminalState.previous[static_cast<std::size_t>(signal)], nullptr);
    } else {
        setDefaultAction(signal);
    }
    if (!isFault(signal) || info == nullptr || info->si_code <= 0) {
        raise(signal);
    }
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
    terminalState.continues = terminalState.continues + 1;
    // Continued in the foreground (fg): keys again. In the background (bg)
    // this does nothing; brought to the front later, the keyboard's next
    // look sets key mode (no SIGCONT comes for a job that runs).
    enterKeyMode();
    errno = savedErrno;
}

}  // namespace

TerminalSignalsBlocked::TerminalSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    forEachHandledSignal([&set](int signal) {
        if (!isFault(signal)) {
            sigaddset(&set, signal);
        }
    });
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
    terminalState.continues = 0;
    forEachHandledSignal([](int signal) {
        const auto i = static_cast<std::size_t>(signal);

        struct sigaction current {};

        sigaction(signal, nullptr, &current);
        // A signal that was ignored when the program started (nohup, a
        // background job of a script) stays ignored.
        terminalState.installed[i] = current.sa_handler != SIG_IGN;
        if (terminalState.installed[i]) {
            const struct sigaction ours = handlerFor(signal);
            sigaction(signal, &ours, &terminalState.previous[i]);
        }
    });
    enterKeyMode();
}

Terminal::~Terminal() {
    if (descriptor_ < 0) {
        return;
    }
    {
        TerminalSignalsBlocked blocked;
        leaveKeyMode();
        forEachHandledSignal([](int signal) {
            const auto i = static_cast<std::size_t>(signal);
            if (terminalState.installed[i]) {
                sigaction(signal, &terminalState.previous[i], nullptr);
                terminalState.installed[i] = false;
            }
        });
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

void Terminal::keepKeyMode() {
    if (descriptor_ < 0) {
        return;
    }
    TerminalSignalsBlocked blocked;
    enterKeyMode();
}

std::uint64_t Terminal::continues() const {
    return static_cast<std::uint64_t>(terminalState.continues);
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
