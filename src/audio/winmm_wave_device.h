#pragma once

#include <memory>

#include "audio/wave_device.h"

namespace quintora {

// Plays blocks on Windows' multimedia wave output: the default device
// (WAVE_MAPPER, which follows the output chosen in Windows' sound settings),
// opened for 8-bit unsigned stereo at 11025 Hz. The system's own header
// protocol stays in here: each block is copied into global memory
// (GlobalAlloc, GlobalLock, the memory device drivers are handed) under a
// WAVEHDR of its own, prepared, written, and unprepared before it is used
// again or at the end.
//
// The system plays queued blocks on its own; a callback marks each block
// done and signals an event that wait() blocks on, together with the
// console's input handle, so that a wait costs no processor time. A refusal
// names the call and the system's reason (waveOutGetErrorText).
//
// A sound server behind the wave output that stalls or dies must not hang the
// player, and some calls then do not come back (inside wine waveOutReset
// waits 30 s, waveOutClose for good). So the open is given up when it has not
// answered within 5 s, a stop (waveOutReset) or close within 0.5 s, each made
// on a thread of its own; and a device that, while a block is waited for, has
// neither finished a block nor moved its position for 5 s of waiting has
// stopped playing: every block is given back and the wait fails with the
// reason. A device given up is called no more, refuses every later call, and
// keeps the memory the system may still read for the life of the process.
class WinmmWaveDevice final : public WaveDevice {
public:
    WinmmWaveDevice();
    // Still open: drop().
    ~WinmmWaveDevice() override;

    WinmmWaveDevice(const WinmmWaveDevice&) = delete;
    WinmmWaveDevice& operator=(const WinmmWaveDevice&) = delete;

    Status open(const WaveFormat& format) override;
    Status write(DeviceBlock& block) override;
    // Blocks until the system finishes a block, the console has input
    // (the keyboard's native handle), or a quarter of a second has passed;
    // then watches for a device that has stopped playing.
    Status wait(Keyboard& keyboard) override;
    // Every block has played: unprepares them, frees their memory, closes.
    Status drain() override;
    // Stops the sound at once (waveOutReset), then as drain().
    void drop() override;

    // Stops the sound at once from any thread (Ctrl-C, the console closing);
    // nothing else may be called afterwards but the destructor. False when
    // the system does not answer (the open still waits, or the device was
    // given up): the process must then end without waiting on it.
    bool stopNow();

    // Whether a wave output of this process was given up. The system may
    // then hang or fail while the process ends the normal way (inside wine
    // its teardown crashes), so the process is best ended at once.
    static bool systemGivenUp();

    // Frames (output words) heard so far, as the device reported its
    // position when wait() last looked.
    std::uint64_t framesPlayed() const override;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

// The output named "winmm" in the table of outputs.
std::unique_ptr<WaveDevice> makeWinmmWaveDevice();

}  // namespace quintora
