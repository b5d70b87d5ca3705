#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "score/score_arena.h"
#include "tables/sound_tables.h"

namespace quintora {

// One part of the song as the listener meets it: where it starts, in output
// words from the start of the song, and how long it lasts.
struct PartSpan {
    std::uint64_t start = 0;
    std::uint64_t words = 0;
    int number = 0;       // 1, 2, ... among the parts that sound, in playing order
    std::uint8_t id = 0;  // 0: none
};

// The parts that sound (empty ones are left out), in playing order.
std::vector<PartSpan> partSpans(const ScoreArena& arena, const SoundTables& tables);

// The text of the line after `heard` words of `total`: elapsed and total time,
// the part being heard, and the hint when keys can stop the song, such as
// "0:12 / 3:05  part 2 of 4 (id 1A)  press any key to stop".
std::string statusText(std::uint64_t heard, std::uint64_t total, const std::vector<PartSpan>& parts,
                       bool keysStop);

// While it lives, one line on standard error, redrawn four times a second,
// when standard error is a terminal and the process is in its foreground;
// erased at the end. Standard output is never touched.
class StatusLine {
public:
    // `heard` tells how many words have been heard so far; it is called from
    // the line's own thread.
    StatusLine(const ScoreArena& arena, const SoundTables& tables,
               std::function<std::uint64_t()> heard, bool keysStop);
    ~StatusLine();

    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

private:
    void run();
    void draw();

    std::vector<PartSpan> parts_;
    std::uint64_t total_ = 0;
    std::function<std::uint64_t()> heard_;
    bool keysStop_;
    bool shown_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quintora
