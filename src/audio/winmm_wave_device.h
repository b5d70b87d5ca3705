#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/wave_device.h"

namespace quintora {

// Plays blocks on Windows' multimedia wave output: the default device
// (WAVE_MAPPER, which follows the output chosen in Windows' sound settings),
// opened for 8-bit unsigned stereo at 11025 Hz. The blocks and their headers
// live in global memory (GlobalAlloc, GlobalLock), the memory that device
// drivers are handed.
//
// The system plays queued blocks on its own and marks each header done; an
// event it signals at every finished block wakes idle(), together with the
// console's input handle, so that a wait costs no processor time.
//
// A refused call leaves lastError() naming the call and the system's reason
// (waveOutGetErrorText).
class WinmmWaveDevice final : public WaveDevice {
public:
    WinmmWaveDevice();
    // Still open: stops the sound at once and closes.
    ~WinmmWaveDevice() override;

    WinmmWaveDevice(const WinmmWaveDevice&) = delete;
    WinmmWaveDevice& operator=(const WinmmWaveDevice&) = delete;

    bool open(const WaveFormat& format) override;
    bool prepare(WaveHeader& header) override;
    bool write(WaveHeader& header) override;
    bool unprepare(WaveHeader& header) override;
    // The block logic has waited until every block has played: closes.
    void close() override;
    // Stops the sound at once (waveOutReset) and undoes every preparation.
    void abandon() override;
    std::string lastError() const override;

    // GlobalAlloc with GMEM_MOVEABLE | GMEM_DDESHARE; GlobalLock, GlobalUnlock,
    // GlobalFree.
    DeviceMemory* allocate(std::size_t bytes) override;
    void* lock(DeviceMemory* memory) override;
    void unlock(DeviceMemory* memory) override;
    void release(DeviceMemory* memory) override;

    // Blocks until the system finishes a block, the console has input
    // (the keyboard's native handle), or a quarter of a second has passed.
    void idle(Keyboard& keyboard) override;

    // Stops the sound at once from any thread (Ctrl-C, the console closing);
    // nothing else may be called afterwards but the destructor.
    void stopNow();

    // Frames (output words) heard so far, as the device reports its position.
    std::uint64_t framesPlayed() const override;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace quintora
