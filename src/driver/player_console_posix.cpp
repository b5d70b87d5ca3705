#include "driver/console_keyboard.h"
#include "driver/player_console.h"
#include "driver/terminal.h"

namespace quintora {

struct PlayerConsole::Parts {
    Terminal terminal;
    ConsoleKeyboard keyboard{terminal};
};

PlayerConsole::PlayerConsole() : parts_(std::make_unique<Parts>()) {}

PlayerConsole::~PlayerConsole() = default;

Keyboard& PlayerConsole::keyboard() {
    return parts_->keyboard;
}

bool PlayerConsole::keysStop() const {
    return parts_->keyboard.hasTerminal();
}

void PlayerConsole::setSoundToStop(WaveDevice*) {}

std::uint64_t PlayerConsole::pauses() const {
    return parts_->terminal.continues();
}

}  // namespace quintora
