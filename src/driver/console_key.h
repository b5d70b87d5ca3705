#pragma once

#include <cstdint>
#include <optional>

namespace quintora {

// One event of a console's input queue, as far as the key abort looks at it.
struct ConsoleEvent {
    bool isKey = false;            // a keyboard event (else mouse, focus, resize, ...)
    bool keyDown = false;          // going down (else up)
    std::uint16_t virtualKey = 0;  // the key's virtual-key code
    std::uint16_t character = 0;   // the UTF-16 unit it yields, 0 for none
};

// Whether the event is a key press that stops playback: a key going down that
// yields a character, or one of the keys with an extended key code (function
// keys F1 to F12, cursor and editing keys, the keypad's centre). A modifier or
// lock key alone yields neither and does not count, nor does a key going up
// or any other event.
bool countsAsKeyPress(const ConsoleEvent& event);

// A console's input queue, oldest event first.
class ConsoleInputQueue {
public:
    virtual ~ConsoleInputQueue() = default;
    // The oldest event, left in the queue; none when the queue is empty.
    virtual std::optional<ConsoleEvent> peek() = 0;
    // Removes the oldest event.
    virtual void take() = 0;
};

// Whether a key press is waiting. Events ahead of it that do not count are
// taken out of the queue on the way (as the C library's kbhit does), so that
// the console's input handle is signalled again only by new input.
bool keyPressWaiting(ConsoleInputQueue& queue);

// Takes the waiting key press, if any, with whatever does not count ahead of it.
void takeWaitingKeyPress(ConsoleInputQueue& queue);

}  // namespace quintora
