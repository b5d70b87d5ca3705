#pragma once

#include <cstdint>
#include <span>
#include <stop_token>

#include "audio/result.h"
#include "audio/wave_device.h"

namespace quintora {

// An output that takes a stream of bytes: a sound card, a sound server, a
// file. This is all a streaming backend supplies; StreamingWaveDevice turns it
// into a WaveDevice (queue, done marks, waking the waiter, the time bounds).
// Every call comes from the adapter's one worker thread; only the counters
// are read from other threads. A failure is an Error whose detail is one line
// for a person.
class StreamBackend {
public:
    virtual ~StreamBackend() = default;

    // Opens the output for the format.
    virtual Status open(const WaveFormat& format) = 0;
    // Takes all of `bytes` (whole frames), blocking while the output has no
    // room. Returns early, without an error, once `stop` is requested. An
    // error: the output failed for good.
    virtual Status write(std::span<const std::uint8_t> bytes, std::stop_token stop) = 0;

    // Called when nothing more is at hand for now: starts an output that waits
    // for a fuller buffer, and tells how many of the frames written it still
    // holds unheard in its own buffer (not counting a sound server's latency).
    virtual std::uint64_t framesPending() { return 0; }

    // Plays out what was written, blocking until it has been heard.
    virtual Status drain() = 0;
    // Stops at once: what was written and not yet heard is thrown away
    // (drop, not drain).
    virtual void drop() = 0;
    // Lets go of the output. An error: it could not be finished (a file).
    virtual Status close() = 0;

    // Counters, safe to read from any thread.
    virtual std::uint64_t framesPlayed() const { return 0; }

    virtual std::uint64_t underruns() const { return 0; }
};

}  // namespace quintora
