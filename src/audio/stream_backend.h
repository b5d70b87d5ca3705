#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>

#include "audio/wave_device.h"

namespace quintora {

// An output that takes a stream of bytes: a sound card, a sound server, a
// file. This is all a streaming backend supplies; StreamingWaveDevice turns it
// into a WaveDevice (queue, done flags, waking the waiter). Every call comes
// from the adapter's one worker thread; only the counters are read from
// other threads.
class StreamBackend {
public:
    virtual ~StreamBackend() = default;

    // Opens the output for the format. False when it cannot; error() says why.
    virtual bool open(const WaveFormat& format) = 0;
    // Takes all of `bytes` (whole frames), blocking while the output has no
    // room. Returns early, true, once `stop` is requested. False on a failure
    // for good.
    virtual bool write(std::span<const std::uint8_t> bytes, std::stop_token stop) = 0;

    // Called when nothing more is at hand for now: starts an output that waits
    // for a fuller buffer, and tells how many of the frames written it still
    // holds unheard in its own buffer (not counting a sound server's latency).
    virtual std::uint64_t framesPending() { return 0; }

    // Plays out what was written, blocking until it has been heard. False on
    // a failure for good.
    virtual bool drain() = 0;
    // Stops at once: what was written and not yet heard is thrown away.
    virtual void drop() = 0;
    // Lets go of the output. False when that failed (a file that could not be
    // finished); error() says why.
    virtual bool close() = 0;

    // Why the last call failed, for a person.
    virtual std::string error() const = 0;

    // Counters, safe to read from any thread.
    virtual std::uint64_t framesPlayed() const { return 0; }

    virtual std::uint64_t underruns() const { return 0; }
};

}  // namespace quintora
