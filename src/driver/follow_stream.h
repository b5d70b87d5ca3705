#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/keyboard.h"
#include "audio/result.h"
#include "compiler/score_map.h"
#include "driver/follow_file.h"
#include "driver/practice.h"

namespace quintora {

// While it lives, writes one JSON line to a file for every measure the sound
// reaches, once its first word has been heard, so that an editor can mark
// the measure being played:
//   {"part":2,"measure":5,"label":"B","seconds":4.354,"pass":1}
// "part" counts the parts that sound (as the status line does), "measure"
// the measures in playing order, "label" is that of the measure's bar line
// (labelText, escaped so that every line is JSON) or null, "seconds" the
// measure's start in the song, "pass" the pass of a loop from 1. Each line
// goes to the file as it is written. The first write that fails ends the
// stream, and finish() says why.
class FollowStream {
public:
    // `heard` tells how many words of the plan have been heard (the device's
    // frames played); it is called from the stream's own thread. An error of
    // kind Usage when `path` cannot be written.
    static Result<std::unique_ptr<FollowStream>> open(const std::string& path, const ScoreMap& map,
                                                      const PracticePlan& plan,
                                                      std::function<std::uint64_t()> heard);
    ~FollowStream();

    // Whether a line could not be written; safe to ask from any thread.
    bool failed() const { return failed_.load(); }

    // Writes the lines of what has been heard by now, and ends the stream:
    // the failure, as a line for a person (kind Device), or nothing.
    Status finish();

    FollowStream(const FollowStream&) = delete;
    FollowStream& operator=(const FollowStream&) = delete;

    struct Entry {
        std::uint64_t offset = 0;  // words into one pass
        std::string line;          // without its pass and line end
    };

private:
    FollowStream() = default;
    void run();
    // Writes every line whose measure the sound has reached.
    void catchUp(std::uint64_t heard);

    std::string path_;
    FollowFile out_;
    std::vector<Entry> entries_;
    std::uint64_t passWords_ = 0;
    bool loop_ = false;
    std::uint64_t next_ = 0;  // the next line to write, counting passes
    std::function<std::uint64_t()> heard_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::string failure_;  // the system's reason, set before failed_
    std::thread thread_;
};

// The console's keys, and a follow stream that fails as one more: the song
// stops then, as for a key, rather than play on for no one (a loop started
// by an editor that has gone would never end).
class FollowStreamKeys final : public Keyboard {
public:
    // `stream` may be null: the keys alone.
    FollowStreamKeys(Keyboard& keys, const FollowStream* stream) : keys_(keys), stream_(stream) {}

    bool keyWaiting() override {
        return (stream_ != nullptr && stream_->failed()) || keys_.keyWaiting();
    }

    void readKey() override {
        if (keys_.keyWaiting()) {
            keys_.readKey();
        }
    }

    std::intptr_t nativeHandle() const override { return keys_.nativeHandle(); }

private:
    Keyboard& keys_;
    const FollowStream* stream_;
};

// The lines of the measures `plan` plays, in order (for the stream and its tests).
std::vector<FollowStream::Entry> followEntries(const ScoreMap& map, const PracticePlan& plan);

}  // namespace quintora
