#include "driver/console_keyboard.h"
#include "driver/player_console.h"
#include "driver/terminal.h"

namespace quintora {

struct PlayerConsole::ConsoleAndKeyboard {
    Terminal terminal;
    ConsoleKeyboard keyboard{terminal};
};

PlayerConsole::PlayerConsole() : consoleAndKeyboard_(std::make_unique<ConsoleAndKeyboard>()) {}

PlayerConsole::~PlayerConsole() = default;

Keyboard& PlayerConsole::keyboard() {
    return consoleAndKeyboard_->keyboard;
}

bool PlayerConsole::keysStop() const {
    return consoleAndKeyboard_->keyboard.hasTerminal();
}

void PlayerConsole::setSoundToStop(WaveDevice*) {}

std::uint64_t PlayerConsole::pauses() const {
    return consoleAndKeyboard_->terminal.continues();
}

// The streaming adapter leaves an output that stops answering to its own
// thread: the normal end waits on nothing.
int endPlayer(int status) {
    return status;
}

}  // namespace quintora
