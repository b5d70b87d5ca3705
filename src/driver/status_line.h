#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compiler/score_map.h"
#include "driver/status_text.h"

namespace quintora {

// While it lives, one line on standard error, redrawn four times a second,
// when standard error is a terminal and the process is in its foreground;
// erased at the end. Standard output is never touched.
class StatusLine {
public:
    // `heard` tells how many words have been heard so far; it is called from
    // the line's own thread.
    StatusLine(const ScoreMap& map, std::function<std::uint64_t()> heard, bool keysStop);
    // While a range plays: `heard` counts the words of the range, and the
    // line shows the place in the song and the range.
    StatusLine(const ScoreMap& map, std::function<std::uint64_t()> heard, bool keysStop,
               std::optional<StatusRange> range);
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
    std::optional<StatusRange> range_;
    bool shown_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quintora
