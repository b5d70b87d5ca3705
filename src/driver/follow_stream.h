#pragma once

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/result.h"
#include "compiler/score_map.h"
#include "driver/practice.h"

namespace quintora {

// While it lives, writes one JSON line to a file for every measure the sound
// reaches, as it is heard, so that an editor can mark the measure being
// played:
//   {"part":2,"measure":5,"label":"B","seconds":4.354,"pass":1}
// "part" counts the parts that sound (as the status line does), "measure"
// the measures in playing order, "label" is that of the measure's bar line
// or null, "seconds" the measure's start in the song, "pass" the pass of a
// loop from 1. Each line is flushed as it is written.
class FollowStream {
public:
    // `heard` tells how many words of the plan have been heard (the device's
    // frames played); it is called from the stream's own thread.
    static Result<std::unique_ptr<FollowStream>> open(const std::string& path, const ScoreMap& map,
                                                      const PracticePlan& plan,
                                                      std::function<std::uint64_t()> heard);
    ~FollowStream();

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

    std::ofstream out_;
    std::vector<Entry> entries_;
    std::uint64_t passWords_ = 0;
    bool loop_ = false;
    std::uint64_t next_ = 0;  // the next line to write, counting passes
    std::function<std::uint64_t()> heard_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// The lines of the measures `plan` plays, in order (for the stream and its tests).
std::vector<FollowStream::Entry> followEntries(const ScoreMap& map, const PracticePlan& plan);

}  // namespace quintora
