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
    // (the keyboard's native handle), or a quarter of a second has passed.
    Status wait(Keyboard& keyboard) override;
    // Every block has played: unprepares them, frees their memory, closes.
    Status drain() override;
    // Stops the sound at once (waveOutReset), then as drain().
    void drop() override;

    // Stops the sound at once from any thread (Ctrl-C, the console closing);
    // nothing else may be called afterwards but the destructor.
    void stopNow();

    // Frames (output words) heard so far, as the device reports its position.
    std::uint64_t framesPlayed() const override;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

// The output named "winmm" in the table of outputs.
std::unique_ptr<WaveDevice> makeWinmmWaveDevice();

}  // namespace quintora
