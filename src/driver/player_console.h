#pragma once

#include <cstdint>
#include <memory>

#include "audio/keyboard.h"
#include "audio/wave_device.h"

namespace quintora {

// The console a score plays in, as the player sees it on every system: the
// controlling terminal on POSIX systems, the Windows console there. While it
// lives, keys can stop the song; on every way out it leaves the console as it
// found it. One platform file defines it.
class PlayerConsole {
public:
    PlayerConsole();
    ~PlayerConsole();

    PlayerConsole(const PlayerConsole&) = delete;
    PlayerConsole& operator=(const PlayerConsole&) = delete;

    // The keys that stop the song (none without a console).
    Keyboard& keyboard();
    // Whether a person can press one at all: the status line says so.
    bool keysStop() const;
    // The sound to stop at once should the console end the process (Ctrl-C
    // or a closed window on Windows); nullptr for none. Where a signal ends
    // the process, the sound ends with it and this does nothing.
    void setSoundToStop(WaveDevice* device);
    // How often the console itself let the device run dry (a pause with
    // Ctrl-Z): those breaks are not the device's.
    std::uint64_t pauses() const;

private:
    // The system's console and the keyboard that reads it (its platform file
    // says which).
    struct ConsoleAndKeyboard;
    std::unique_ptr<ConsoleAndKeyboard> consoleAndKeyboard_;
};

// The player's last step: returns `status` for main to return, or, where the
// sound system stopped answering and was left as it was, ends the process
// here with that status, since the normal end would wait on that system.
int endPlayer(int status);

}  // namespace quintora
