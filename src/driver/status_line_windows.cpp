// The status line on a Windows console: drawn after a carriage return and
// padded with spaces to the console's width, which covers whatever it showed
// before: a console need not know a terminal's erase sequence.
#include <chrono>
#include <string>

#include "driver/console_windows.h"
#include "driver/status_line.h"

namespace quintora {

namespace {

constexpr auto redrawEvery = std::chrono::milliseconds(250);

}  // namespace

StatusLine::StatusLine(const ScoreArena& arena, const SoundTables& tables,
                       std::function<std::uint64_t()> heard, bool keysStop)
    : parts_(partSpans(arena, tables)), heard_(std::move(heard)), keysStop_(keysStop) {
    for (const PartSpan& part : parts_) {
        total_ += part.words;
    }
    if (standardErrorIsConsole()) {
        thread_ = std::thread([this] { run(); });
    }
}

StatusLine::~StatusLine() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (shown_) {
        eraseConsoleStatusLine();
    }
}

void StatusLine::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        draw();
        wake_.wait_for(lock, redrawEvery, [this] { return stopping_; });
    }
}

void StatusLine::draw() {
    std::string text = statusText(heard_(), total_, parts_, keysStop_);
    // A line that wraps could not be redrawn in place.
    const int columns = standardErrorColumns();
    if (columns > 1 && text.size() >= static_cast<std::size_t>(columns)) {
        text.resize(static_cast<std::size_t>(columns) - 1);
    }
    if (columns > 1) {
        text.resize(static_cast<std::size_t>(columns) - 1, ' ');
    }
    const auto width = static_cast<int>(text.size());
    shown_ = true;
    setStatusLineShownOnConsole(true, width);
    writeStandardErrorConsole("\r" + text);
}

}  // namespace quintora
