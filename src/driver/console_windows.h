#pragma once

#include <cstdint>
#include <string_view>

namespace quintora {

// The Windows console while a score plays: its input (CONIN$, never standard
// input, so a redirected stdin is not read) and its control events. Ctrl-C,
// Ctrl-Break, closing the console window, logging off and shutting down first
// call the function given to setStopSound, so the sound stops at once, and
// erase the status line; then the process ends as Windows ends it after
// Ctrl-C, with status 0xC000013A (STATUS_CONTROL_C_EXIT).
//
// Without a console (output redirected and no console attached, a service)
// there is no input: no key is ever waiting, and the song plays to its end.
// At most one exists at a time: its control handler reaches the process-wide
// state it needs.
class WindowsConsole {
public:
    WindowsConsole();
    ~WindowsConsole();

    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    // The console's input handle as an integer (a HANDLE), -1 when there is none.
    std::intptr_t input() const { return input_; }

    // What the control handler calls, from a thread of its own, before the
    // process ends; nullptr for nothing. `context` is handed to it. It
    // returns false when the sound system does not answer: the process then
    // ends at once (TerminateProcess), without waiting on that system.
    void setStopSound(bool (*stop)(void*), void* context);

private:
    std::intptr_t input_ = -1;
    bool handlerInstalled_ = false;
};

// Whether standard error is a console (not redirected).
bool standardErrorIsConsole();

// Writes to the console of standard error as it is, for the status line.
void writeStandardErrorConsole(std::string_view text);

// The width of that console in columns, 0 when unknown.
int standardErrorColumns();

// Tells the control handler that a status line stands on standard error, so
// that it erases it before the process ends.
void setStatusLineShownOnConsole(bool shown, int width);

// Erases the status line, if one is shown.
void eraseConsoleStatusLine();

}  // namespace quintora
