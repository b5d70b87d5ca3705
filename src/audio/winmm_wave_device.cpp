#include "audio/winmm_wave_device.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "audio/keyboard.h"
#include "audio/windows_error.h"

namespace quintora {

namespace {

constexpr DWORD waitMilliseconds = 250;
// The size of each block of global memory: the block logic's blocks.
constexpr std::size_t systemBlockBytes = 65536;
// Blocks set up at opening: the block logic keeps two queued at most.
constexpr int blocksAtOpening = 2;

Error callFailed(const char* call, MMRESULT result) {
    if (std::string plain = waveOutputErrorText(result); !plain.empty()) {
        return deviceError(std::move(plain));
    }
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR || text[0] == '\0') {
        return deviceError(std::string(call) + " failed (error " + std::to_string(result) + ")");
    }
    return deviceError(std::string(call) + " failed: " + text);
}

// One block as the system sees it: its WAVEHDR (first, so that the callback
// finds the rest from the header it is given), the global memory the header
// points at, and the block logic's block it stands for while queued.
struct SystemBlock {
    WAVEHDR header{};
    HGLOBAL memory = nullptr;
    std::atomic<DeviceBlock*> owner{nullptr};  // read by the callback
};

}  // namespace

struct WinmmWaveDevice::Session {
    std::atomic<HWAVEOUT> device{nullptr};
    HANDLE blockDone = nullptr;  // auto-reset; set by the callback at every finished block
    std::vector<std::unique_ptr<SystemBlock>> blocks;

    ~Session() {
        if (blockDone != nullptr) {
            CloseHandle(blockDone);
        }
    }

    // A block of global memory under a header, as the header stands at
    // opening: done, never prepared.
    Status addBlock() {
        auto block = std::make_unique<SystemBlock>();
        block->memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, systemBlockBytes);
        if (block->memory == nullptr) {
            return Error{ErrorKind::Memory, "out of memory for the sound blocks"};
        }
        void* bytes = GlobalLock(block->memory);
        if (bytes == nullptr) {
            GlobalFree(block->memory);
            return Error{ErrorKind::Memory, "the sound block memory cannot be locked"};
        }
        block->header.lpData = static_cast<LPSTR>(bytes);
        block->header.dwBytesRecorded = 0;
        block->header.dwUser = 0;
        block->header.dwFlags = WHDR_DONE;
        block->header.dwLoops = 0;
        blocks.push_back(std::move(block));
        return {};
    }

    // The block that stands for `owner`: its own from before, else one that
    // is free, else a new one.
    Result<SystemBlock*> blockFor(const DeviceBlock& owner) {
        for (auto& block : blocks) {
            if (block->owner.load() == &owner) {
                return block.get();
            }
        }
        for (auto& block : blocks) {
            DeviceBlock* current = block->owner.load();
            if (current == nullptr || current->done.load()) {
                return block.get();
            }
        }
        if (Status added = addBlock(); !added) {
            return added.error();
        }
        return blocks.back().get();
    }

    // Unprepares what is still prepared, frees the memory, closes; what any
    // of it says is not looked at: nothing is left to play.
    void release() {
        HWAVEOUT handle = device.exchange(nullptr);
        for (auto& block : blocks) {
            if (handle != nullptr && (block->header.dwFlags & WHDR_PREPARED) != 0) {
                waveOutUnprepareHeader(handle, &block->header, sizeof(WAVEHDR));
            }
            GlobalUnlock(block->memory);
            GlobalFree(block->memory);
        }
        blocks.clear();
        if (handle != nullptr) {
            waveOutClose(handle);
        }
    }

    // Called by the system on a thread of its own. Only what a wave callback
    // may do: an atomic store and SetEvent.
    static void CALLBACK onMessage(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR first,
                                   DWORD_PTR) {
        if (message != WOM_DONE) {
            return;
        }
        auto* session = reinterpret_cast<Session*>(instance);
        auto* block = reinterpret_cast<SystemBlock*>(first);
        if (DeviceBlock* owner = block->owner.load(); owner != nullptr) {
            owner->done.store(true);
        }
        SetEvent(session->blockDone);
    }
};

WinmmWaveDevice::WinmmWaveDevice() : session_(std::make_unique<Session>()) {}

WinmmWaveDevice::~WinmmWaveDevice() {
    drop();
}

Status WinmmWaveDevice::open(const WaveFormat& format) {
    session_->blockDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (session_->blockDone == nullptr) {
        return deviceError("CreateEvent failed (error " + std::to_string(GetLastError()) + ")");
    }
    PCMWAVEFORMAT pcm{};
    pcm.wf.wFormatTag = format.formatTag;
    pcm.wf.nChannels = format.channels;
    pcm.wf.nSamplesPerSec = format.samplesPerSecond;
    pcm.wf.nAvgBytesPerSec = format.bytesPerSecond;
    pcm.wf.nBlockAlign = format.blockAlign;
    pcm.wBitsPerSample = format.bitsPerSample;
    // A callback instead of none: it marks the block done and wakes wait(),
    // so that waiting needs no polling.
    HWAVEOUT device = nullptr;
    const MMRESULT result = waveOutOpen(
        &device, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(&pcm),
        reinterpret_cast<DWORD_PTR>(&Session::onMessage),
        reinterpret_cast<DWORD_PTR>(session_.get()), CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
    if (result != MMSYSERR_NOERROR) {
        return callFailed("waveOutOpen", result);
    }
    session_->device.store(device);
    for (int i = 0; i < blocksAtOpening; ++i) {
        if (Status added = session_->addBlock(); !added) {
            return added;
        }
    }
    return {};
}

Status WinmmWaveDevice::write(DeviceBlock& block) {
    HWAVEOUT device = session_->device.load();
    if (device == nullptr) {
        return deviceError("the audio device is not open");
    }
    if (block.bytes.size() > systemBlockBytes) {
        return deviceError("a sound block is larger than the device's blocks");
    }
    Result<SystemBlock*> found = session_->blockFor(block);
    if (!found) {
        return found.error();
    }
    SystemBlock& system = *found.value();
    // A played block stays prepared until it is used again.
    if ((system.header.dwFlags & WHDR_PREPARED) != 0) {
        const MMRESULT result = waveOutUnprepareHeader(device, &system.header, sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) {
            return callFailed("waveOutUnprepareHeader", result);
        }
    }
    std::memcpy(system.header.lpData, block.bytes.data(), block.bytes.size());
    system.header.dwBufferLength = static_cast<DWORD>(block.bytes.size());
    system.header.dwFlags = 0;
    system.owner.store(&block);
    block.done.store(false);
    MMRESULT result = waveOutPrepareHeader(device, &system.header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        block.done.store(true);
        return callFailed("waveOutPrepareHeader", result);
    }
    result = waveOutWrite(device, &system.header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        block.done.store(true);
        return callFailed("waveOutWrite", result);
    }
    return {};
}

Status WinmmWaveDevice::wait(Keyboard& keyboard) {
    HANDLE waitFor[2] = {session_->blockDone, nullptr};
    DWORD count = 1;
    if (const std::intptr_t console = keyboard.nativeHandle(); console != -1) {
        waitFor[count++] = reinterpret_cast<HANDLE>(console);
    }
    if (waitFor[0] == nullptr) {
        Sleep(0);  // never opened: nothing will wake us
        return {};
    }
    WaitForMultipleObjects(count, waitFor, FALSE, waitMilliseconds);
    return {};
}

Status WinmmWaveDevice::drain() {
    session_->release();
    return {};
}

void WinmmWaveDevice::drop() {
    if (HWAVEOUT device = session_->device.load(); device != nullptr) {
        // Every queued block is marked done, and the sound stops at once.
        waveOutReset(device);
    }
    session_->release();
}

void WinmmWaveDevice::stopNow() {
    HWAVEOUT device = session_->device.load();
    if (device != nullptr) {
        waveOutReset(device);
    }
}

std::uint64_t WinmmWaveDevice::framesPlayed() const {
    HWAVEOUT device = session_->device.load();
    if (device == nullptr) {
        return 0;
    }
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR) {
        return 0;
    }
    switch (time.wType) {
        case TIME_SAMPLES:
            return time.u.sample;
        case TIME_BYTES:
            return time.u.cb / 2;
        default:
            return 0;
    }
}

// Windows names no outputs here: the default one is chosen in its sound settings.
std::unique_ptr<WaveDevice> makeWinmmWaveDevice() {
    return std::make_unique<WinmmWaveDevice>();
}

}  // namespace quintora
