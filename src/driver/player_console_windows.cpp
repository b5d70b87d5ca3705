#include "audio/winmm_wave_device.h"
#include "driver/console_keyboard_windows.h"
#include "driver/console_windows.h"
#include "driver/player_console.h"

namespace quintora {

struct PlayerConsole::Parts {
    WindowsConsole console;
    WindowsConsoleKeyboard keyboard{console};
};

PlayerConsole::PlayerConsole() : parts_(std::make_unique<Parts>()) {}

PlayerConsole::~PlayerConsole() {
    parts_->console.setStopSound(nullptr, nullptr);
}

Keyboard& PlayerConsole::keyboard() {
    return parts_->keyboard;
}

bool PlayerConsole::keysStop() const {
    return parts_->keyboard.hasConsole();
}

void PlayerConsole::setSoundToStop(WaveDevice* device) {
    // Only the wave output has a stop that the control handler's own thread
    // may call; the null output has no sound to stop.
    auto* wave = dynamic_cast<WinmmWaveDevice*>(device);
    if (wave == nullptr) {
        parts_->console.setStopSound(nullptr, nullptr);
        return;
    }
    parts_->console.setStopSound(
        [](void* context) { static_cast<WinmmWaveDevice*>(context)->stopNow(); }, wave);
}

std::uint64_t PlayerConsole::pauses() const {
    return 0;  // a Windows console does not suspend its program
}

}  // namespace quintora
