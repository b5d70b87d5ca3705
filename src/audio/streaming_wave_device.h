#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "audio/stream_backend.h"
#include "audio/wave_device.h"

namespace quintora {

// The one adapter between the block logic and an output that streams (a
// StreamBackend): it keeps the queue of written blocks, feeds them to the
// backend one after another on a worker thread of its own, marks each block
// done once the backend has taken all of it, and wakes the waiting block
// logic. Every call of the backend happens on the worker thread.
//
// The block queued last is marked done only when the backend holds at most
// `tailMilliseconds` of it unheard, so that the closing wait, which watches
// the keyboard, lasts until the end of the song; drain() then plays out the
// rest. A backend that fails for good has every queued block marked done, so
// no wait hangs, and every later write and the drain refused with its reason.
//
// Every wait on the backend is bounded in time: a backend whose open() has
// not answered within `StreamTimeouts::open` is given up (a stalled sound
// server) and the open refused; one that does not finish dropping within
// `StreamTimeouts::drop` is left to itself. A backend that, while the block
// logic waits, has neither taken a block nor moved its count of frames played
// for `StreamTimeouts::stall` of waiting has stopped playing (its server
// stalled or died): the wait fails with the reason, as does a drain that
// plays nothing for as long. Each wait counts half a second at most, so that
// a machine that slept is no stall. In every case the worker is detached,
// owning the backend, and touches no block memory again. Memory that runs
// out in a call of the backend (std::bad_alloc on the worker) fails the
// output with an error of kind Memory, the backend dropped at once.

// How long the adapter waits for an output that does not answer.
struct StreamTimeouts {
    std::chrono::milliseconds open{5000};
    std::chrono::milliseconds drop{500};
    // 0: no bound (a file, whose slow disk is no stalled server).
    std::chrono::milliseconds stall{5000};
};

class StreamingWaveDevice : public WaveDevice {
public:
    static constexpr unsigned tailMilliseconds = 50;

    explicit StreamingWaveDevice(std::unique_ptr<StreamBackend> backend,
                                 StreamTimeouts timeouts = {});
    // Still open: drop().
    ~StreamingWaveDevice() override;

    StreamingWaveDevice(const StreamingWaveDevice&) = delete;
    StreamingWaveDevice& operator=(const StreamingWaveDevice&) = delete;

    Status open(const WaveFormat& format) override;
    Status write(DeviceBlock& block) override;
    // Blocks until the worker marks a block done, a key arrives, or a quarter
    // of a second has passed. An error: the backend stalled (see above).
    Status wait(Keyboard& keyboard) override;
    // Plays out what is queued (the backend's drain), then closes it; gives
    // up on a backend that stalls meanwhile.
    Status drain() override;
    // Stops the sound at once (the backend's drop) and lets go of every block.
    void drop() override;

    std::uint64_t framesPlayed() const override;
    std::uint64_t underruns() const override;

private:
    struct Shared;

    // Whether the backend moved on since the last look: the stall watch, on
    // the owner's thread only.
    struct StallWatch {
        std::uint64_t seenDone = 0;
        std::uint64_t seenPlayed = 0;
        std::chrono::steady_clock::time_point lastLook;
        std::chrono::steady_clock::duration stillFor{};
    };

    void restartStallWatch();
    // True once the backend has not moved for the stall bound: the output is
    // then failed with the reason.
    bool stalled();
    void stopWorker(bool drop);
    // The failure that ended the output, if any.
    Status outcome() const;

    std::shared_ptr<Shared> shared_;
    StreamTimeouts timeouts_;
    StallWatch watch_;
    std::thread worker_;
};

}  // namespace quintora
