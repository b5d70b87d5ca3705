#include <windows.h>

#include "audio/winmm_wave_device.h"
#include "driver/console_keyboard_windows.h"
#include "driver/console_windows.h"
#include "driver/player_console.h"
#include "driver/process_end_windows.h"

namespace quintora {

struct PlayerConsole::ConsoleAndKeyboard {
    WindowsConsole console;
    WindowsConsoleKeyboard keyboard{console};
};

PlayerConsole::PlayerConsole() : consoleAndKeyboard_(std::make_unique<ConsoleAndKeyboard>()) {}

PlayerConsole::~PlayerConsole() {
    consoleAndKeyboard_->console.setStopSound(nullptr, nullptr);
}

Keyboard& PlayerConsole::keyboard() {
    return consoleAndKeyboard_->keyboard;
}

bool PlayerConsole::keysStop() const {
    return consoleAndKeyboard_->keyboard.hasConsole();
}

void PlayerConsole::setSoundToStop(WaveDevice* device) {
    // Only the wave output has a stop that the control handler's own thread
    // may call; the null output has no sound to stop.
    auto* wave = dynamic_cast<WinmmWaveDevice*>(device);
    if (wave == nullptr) {
        consoleAndKeyboard_->console.setStopSound(nullptr, nullptr);
        return;
    }
    consoleAndKeyboard_->console.setStopSound(
        [](void* context) { return static_cast<WinmmWaveDevice*>(context)->stopNow(); }, wave);
}

std::uint64_t PlayerConsole::pauses() const {
    return 0;  // a Windows console does not suspend its program
}

int endPlayer(int status) {
    if (WinmmWaveDevice::systemGivenUp()) {
        // A wave output stopped answering and was left as it was: the normal
        // end would wait on it, so the process ends here.
        endProcessAtOnce(static_cast<unsigned>(status));
    }
    return status;
}

}  // namespace quintora
