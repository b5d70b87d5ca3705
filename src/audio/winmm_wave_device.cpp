#include "audio/winmm_wave_device.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <atomic>
#include <mutex>
#include <vector>

#include "audio/keyboard.h"
#include "audio/system_wave_device.h"
#include "audio/windows_error.h"

namespace quintora {

namespace {

constexpr DWORD idleTimeoutMilliseconds = 250;

std::string callFailed(const char* call, MMRESULT result) {
    if (std::string plain = waveOutputErrorText(result); !plain.empty()) {
        return plain;
    }
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR || text[0] == '\0') {
        return std::string(call) + " failed (error " + std::to_string(result) + ")";
    }
    return std::string(call) + " failed: " + text;
}

}  // namespace

// The WAVEHDR the system reads and writes, beside the block logic's own
// header, whose flag word is an atomic that another thread may read and so
// cannot be the system's DWORD. It lives in ordinary memory: the system reads
// a header wherever it lies, and the blocks it plays are the global memory
// that allocate() gives. The callback finds its way from the one to the
// other: `system` comes first.
struct HeaderPair {
    WAVEHDR system{};
    WaveHeader* owner = nullptr;
};

struct WinmmWaveDevice::Session {
    std::atomic<HWAVEOUT> device{nullptr};
    HANDLE blockDone = nullptr;  // auto-reset; set by the callback at every finished block
    std::vector<std::unique_ptr<HeaderPair>> headers;
    std::mutex errorMutex;  // lastError may be asked from the status line's thread
    std::string error;

    ~Session() {
        if (blockDone != nullptr) {
            CloseHandle(blockDone);
        }
    }

    bool fail(std::string why) {
        std::lock_guard lock(errorMutex);
        error = std::move(why);
        return false;
    }

    HeaderPair& pairFor(WaveHeader& header) {
        for (auto& pair : headers) {
            if (pair->owner == &header) {
                return *pair;
            }
        }
        headers.push_back(std::make_unique<HeaderPair>());
        headers.back()->owner = &header;
        return *headers.back();
    }

    // Called by the system on a thread of its own. Only what a wave callback
    // may do: an atomic store and SetEvent.
    static void CALLBACK onMessage(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR first,
                                   DWORD_PTR) {
        if (message != WOM_DONE) {
            return;
        }
        auto* session = reinterpret_cast<Session*>(instance);
        auto* pair = reinterpret_cast<HeaderPair*>(first);
        pair->owner->flags.fetch_or(headerDone);
        SetEvent(session->blockDone);
    }
};

WinmmWaveDevice::WinmmWaveDevice() : session_(std::make_unique<Session>()) {}

WinmmWaveDevice::~WinmmWaveDevice() {
    if (session_->device.load() != nullptr) {
        abandon();
        close();
    }
}

bool WinmmWaveDevice::open(const WaveFormat& format) {
    session_->blockDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (session_->blockDone == nullptr) {
        return session_->fail("CreateEvent failed (error " + std::to_string(GetLastError()) + ")");
    }
    PCMWAVEFORMAT pcm{};
    pcm.wf.wFormatTag = format.formatTag;
    pcm.wf.nChannels = format.channels;
    pcm.wf.nSamplesPerSec = format.samplesPerSecond;
    pcm.wf.nAvgBytesPerSec = format.bytesPerSecond;
    pcm.wf.nBlockAlign = format.blockAlign;
    pcm.wBitsPerSample = format.bitsPerSample;
    // A callback instead of none: it marks the block logic's header done and
    // wakes idle(), so that waiting needs no polling.
    HWAVEOUT device = nullptr;
    const MMRESULT result = waveOutOpen(
        &device, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(&pcm),
        reinterpret_cast<DWORD_PTR>(&Session::onMessage),
        reinterpret_cast<DWORD_PTR>(session_.get()), CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
    if (result != MMSYSERR_NOERROR) {
        return session_->fail(callFailed("waveOutOpen", result));
    }
    session_->device.store(device);
    return true;
}

bool WinmmWaveDevice::prepare(WaveHeader& header) {
    HeaderPair& pair = session_->pairFor(header);
    WAVEHDR& system = pair.system;
    // The fields as the block logic has set them; lpNext and reserved stay
    // the system's.
    system.lpData = reinterpret_cast<LPSTR>(header.data);
    system.dwBufferLength = header.bufferLength;
    system.dwBytesRecorded = header.bytesRecorded;
    system.dwUser = header.user;
    system.dwFlags = header.flags.load();
    system.dwLoops = header.loops;
    const MMRESULT result = waveOutPrepareHeader(session_->device.load(), &system, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        return session_->fail(callFailed("waveOutPrepareHeader", result));
    }
    header.flags.fetch_or(headerPrepared);
    return true;
}

bool WinmmWaveDevice::write(WaveHeader& header) {
    HeaderPair& pair = session_->pairFor(header);
    const MMRESULT result = waveOutWrite(session_->device.load(), &pair.system, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        return session_->fail(callFailed("waveOutWrite", result));
    }
    return true;
}

bool WinmmWaveDevice::unprepare(WaveHeader& header) {
    HeaderPair& pair = session_->pairFor(header);
    const MMRESULT result =
        waveOutUnprepareHeader(session_->device.load(), &pair.system, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        return session_->fail(callFailed("waveOutUnprepareHeader", result));
    }
    header.flags.fetch_and(~headerPrepared);
    return true;
}

void WinmmWaveDevice::close() {
    HWAVEOUT device = session_->device.exchange(nullptr);
    if (device != nullptr) {
        waveOutClose(device);  // its result does not matter: nothing is left to play
    }
}

void WinmmWaveDevice::abandon() {
    HWAVEOUT device = session_->device.load();
    if (device == nullptr) {
        return;
    }
    // Every queued block is marked done, and the sound stops at once.
    waveOutReset(device);
    for (auto& pair : session_->headers) {
        if ((pair->system.dwFlags & WHDR_PREPARED) != 0) {
            waveOutUnprepareHeader(device, &pair->system, sizeof(WAVEHDR));
            pair->owner->flags.fetch_and(~headerPrepared);
        }
    }
}

void WinmmWaveDevice::stopNow() {
    HWAVEOUT device = session_->device.load();
    if (device != nullptr) {
        waveOutReset(device);
    }
}

std::string WinmmWaveDevice::lastError() const {
    std::lock_guard lock(session_->errorMutex);
    return session_->error;
}

// The handle is the HGLOBAL itself.
DeviceMemory* WinmmWaveDevice::allocate(std::size_t bytes) {
    return reinterpret_cast<DeviceMemory*>(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes));
}

void* WinmmWaveDevice::lock(DeviceMemory* memory) {
    return GlobalLock(reinterpret_cast<HGLOBAL>(memory));
}

void WinmmWaveDevice::unlock(DeviceMemory* memory) {
    GlobalUnlock(reinterpret_cast<HGLOBAL>(memory));
}

void WinmmWaveDevice::release(DeviceMemory* memory) {
    GlobalFree(reinterpret_cast<HGLOBAL>(memory));
}

void WinmmWaveDevice::idle(Keyboard& keyboard) {
    HANDLE waitFor[2] = {session_->blockDone, nullptr};
    DWORD count = 1;
    if (const std::intptr_t console = keyboard.nativeHandle(); console != -1) {
        waitFor[count++] = reinterpret_cast<HANDLE>(console);
    }
    if (waitFor[0] == nullptr) {
        Sleep(0);  // never opened: nothing will wake us
        return;
    }
    WaitForMultipleObjects(count, waitFor, FALSE, idleTimeoutMilliseconds);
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
std::unique_ptr<WaveDevice> makeSystemWaveDevice(const std::string&) {
    return std::make_unique<WinmmWaveDevice>();
}

}  // namespace quintora
