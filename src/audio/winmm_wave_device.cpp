#include "audio/winmm_wave_device.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/keyboard.h"
#include "audio/windows_error.h"

namespace quintora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD waitMilliseconds = 250;

// How long the device may take to answer before it is given up: the open, a
// stop or a close, and the sound that does not move on while a block waits.
constexpr auto openBound = std::chrono::seconds(5);
constexpr auto stopBound = std::chrono::milliseconds(500);
constexpr auto stallBound = std::chrono::seconds(5);
// One look at a device that has not moved counts for this much at most, so
// that a machine that slept (or a mixer that took long) is no stall.
constexpr auto lookCountsAtMost = std::chrono::milliseconds(2 * waitMilliseconds);

const char* const stalledServer = " (is the sound server stalled?)";

// Whether any wave output of the process was given up (see systemGivenUp()).
std::atomic<bool> anyGivenUp{false};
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

// Runs `call` on a thread of its own and waits up to `bound` for it to
// return: false when it has not. Behind a sound server that has stalled or
// died some calls do not return for long (inside wine waveOutReset waits
// 30 s and waveOutClose for good); such a thread is left to itself.
bool returnsWithin(Clock::duration bound, std::function<void()> call) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(call));
    std::future<void> returned = task->get_future();
    try {
        std::thread([task] { (*task)(); }).detach();
    } catch (const std::system_error&) {
        (*task)();  // no thread to spare: the call as it is
    }
    return returned.wait_for(bound) == std::future_status::ready;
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
    std::atomic<std::uint32_t> blocksDone{0};  // counted by the callback
    std::atomic<std::uint64_t> heard{0};       // the position last read
    // The system stopped answering: it is called no more, and the memory it
    // may still hold (blocks, headers, this session) is left to it.
    std::atomic<bool> givenUp{false};
    std::atomic<bool> opening{false};  // the open has not answered yet
    std::mutex failureMutex;
    std::string failure;  // why it was given up

    // The stall watch, on the block logic's thread only.
    std::uint32_t seenDone = 0;
    std::uint64_t seenHeard = 0;
    Clock::time_point lastLook;
    Clock::duration stillFor{};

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

    void giveUp(std::string why) {
        {
            std::lock_guard lock(failureMutex);
            if (failure.empty()) {
                failure = std::move(why);
            }
        }
        givenUp.store(true);
        anyGivenUp.store(true);
    }

    Error givenUpError() {
        std::lock_guard lock(failureMutex);
        return deviceError(failure);
    }

    // Runs a call that may not come back (a stop, a close); false, and the
    // device given up, when it has not returned within stopBound.
    bool stopCall(std::function<void()> call) {
        if (returnsWithin(stopBound, std::move(call))) {
            return true;
        }
        giveUp("the audio device did not stop within " +
               std::to_string(std::chrono::milliseconds(stopBound).count()) + " ms" +
               stalledServer);
        return false;
    }

    // The frames heard as the system reports them; the last known on a
    // refusal.
    std::uint64_t position() {
        HWAVEOUT handle = device.load();
        if (handle == nullptr) {
            return heard.load();
        }
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (waveOutGetPosition(handle, &time, sizeof time) != MMSYSERR_NOERROR) {
            return heard.load();
        }
        switch (time.wType) {
            case TIME_SAMPLES:
                heard.store(time.u.sample);
                break;
            case TIME_BYTES:
                heard.store(time.u.cb / 2);
                break;
            default:
                break;
        }
        return heard.load();
    }

    // A block handed over starts the stall watch afresh.
    void restartWatch() {
        lastLook = Clock::now();
        stillFor = {};
    }

    // Called after each wait of the block logic. A device that has neither
    // finished a block nor moved on for stallBound of waiting has stopped
    // playing (its sound server stalled or died): true, every block given
    // back, so that no wait for one hangs, and the device given up.
    bool stalled() {
        const Clock::time_point now = Clock::now();
        const std::uint32_t done = blocksDone.load();
        const std::uint64_t frames = position();
        const Clock::duration sinceLook = now - lastLook;
        lastLook = now;
        if (done != seenDone || frames != seenHeard) {
            seenDone = done;
            seenHeard = frames;
            stillFor = {};
            return false;
        }
        stillFor += std::min<Clock::duration>(sinceLook, lookCountsAtMost);
        if (stillFor < stallBound) {
            return false;
        }
        giveUp("the audio device played nothing for " +
               std::to_string(std::chrono::seconds(stallBound).count()) + " seconds" +
               stalledServer);
        for (auto& block : blocks) {
            if (DeviceBlock* owner = block->owner.load(); owner != nullptr) {
                owner->done.store(true);
            }
        }
        return true;
    }

    // Unprepares what is still prepared, closes, frees the memory; what any
    // of it says is not looked at: nothing is left to play. A close that does
    // not come back gives the device up, and the memory is left to it.
    void release() {
        if (givenUp.load()) {
            return;
        }
        HWAVEOUT handle = device.exchange(nullptr);
        for (auto& block : blocks) {
            if (handle != nullptr && (block->header.dwFlags & WHDR_PREPARED) != 0) {
                waveOutUnprepareHeader(handle, &block->header, sizeof(WAVEHDR));
            }
        }
        if (handle != nullptr && !stopCall([handle] { waveOutClose(handle); })) {
            return;
        }
        for (auto& block : blocks) {
            GlobalUnlock(block->memory);
            GlobalFree(block->memory);
        }
        blocks.clear();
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
        session->blocksDone.fetch_add(1);
        SetEvent(session->blockDone);
    }
};

WinmmWaveDevice::WinmmWaveDevice() : session_(std::make_unique<Session>()) {}

WinmmWaveDevice::~WinmmWaveDevice() {
    drop();
    if (session_->givenUp.load()) {
        // The system may still call back into the session, or return into
        // a call left waiting: it stays for the life of the process.
        static_cast<void>(session_.release());
    }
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
    // so that waiting needs no polling. The open is made on a thread of its
    // own, so that a system that does not answer is given up.
    struct Opening {
        MMRESULT result = MMSYSERR_ERROR;
        HWAVEOUT device = nullptr;
    };

    auto opened = std::make_shared<Opening>();
    session_->opening.store(true);
    const bool answered = returnsWithin(openBound, [opened, pcm, session = session_.get()] {
        opened->result =
            waveOutOpen(&opened->device, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(&pcm),
                        reinterpret_cast<DWORD_PTR>(&Session::onMessage),
                        reinterpret_cast<DWORD_PTR>(session), CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
    });
    if (!answered) {
        session_->giveUp("the audio device did not answer within " +
                         std::to_string(std::chrono::seconds(openBound).count()) + " seconds" +
                         stalledServer);
        return session_->givenUpError();
    }
    session_->opening.store(false);
    if (opened->result != MMSYSERR_NOERROR) {
        return callFailed("waveOutOpen", opened->result);
    }
    session_->device.store(opened->device);
    session_->restartWatch();
    for (int i = 0; i < blocksAtOpening; ++i) {
        if (Status added = session_->addBlock(); !added) {
            return added;
        }
    }
    return {};
}

Status WinmmWaveDevice::write(DeviceBlock& block) {
    if (session_->givenUp.load()) {
        return session_->givenUpError();
    }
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
    session_->restartWatch();
    return {};
}

Status WinmmWaveDevice::wait(Keyboard& keyboard) {
    if (session_->givenUp.load()) {
        return session_->givenUpError();
    }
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
    if (session_->device.load() != nullptr && session_->stalled()) {
        return session_->givenUpError();
    }
    return {};
}

Status WinmmWaveDevice::drain() {
    if (session_->givenUp.load()) {
        return session_->givenUpError();
    }
    session_->release();
    return {};
}

void WinmmWaveDevice::drop() {
    if (session_->givenUp.load()) {
        return;
    }
    if (HWAVEOUT device = session_->device.load(); device != nullptr) {
        // Every queued block is marked done, and the sound stops at once.
        if (!session_->stopCall([device] { waveOutReset(device); })) {
            return;
        }
    }
    session_->release();
}

bool WinmmWaveDevice::stopNow() {
    if (session_->opening.load() || session_->givenUp.load()) {
        return false;
    }
    HWAVEOUT device = session_->device.load();
    return device == nullptr || session_->stopCall([device] { waveOutReset(device); });
}

bool WinmmWaveDevice::systemGivenUp() {
    return anyGivenUp.load();
}

// The position that wait() last read: asked from the status line's thread,
// the system could keep it waiting behind a stop that does not come back.
std::uint64_t WinmmWaveDevice::framesPlayed() const {
    return session_->device.load() == nullptr && !session_->givenUp.load() ? 0
                                                                           : session_->heard.load();
}

// Windows names no outputs here: the default one is chosen in its sound settings.
std::unique_ptr<WaveDevice> makeWinmmWaveDevice() {
    return std::make_unique<WinmmWaveDevice>();
}

}  // namespace quintora
