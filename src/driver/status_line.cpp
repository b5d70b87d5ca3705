#include "driver/status_line.h"

#include <chrono>

#include "audio/worker_thread.h"
#include "driver/status_surface.h"

namespace quintora {

namespace {

constexpr auto redrawEvery = std::chrono::milliseconds(250);

}  // namespace

StatusLine::StatusLine(const ScoreMap& map, std::function<std::uint64_t()> heard, bool keysStop)
    : StatusLine(map, std::move(heard), keysStop, std::nullopt) {}

StatusLine::StatusLine(const ScoreMap& map, std::function<std::uint64_t()> heard, bool keysStop,
                       std::optional<StatusRange> range)
    : parts_(partSpans(map)),
      total_(map.totalWords()),
      heard_(std::move(heard)),
      keysStop_(keysStop),
      range_(range) {
    if (statusSurface::present()) {
        // With the asynchronous signals blocked in it, so that they reach the
        // program's own thread, whose handlers erase the line.
        thread_ = startWorkerThread([this] { run(); });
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
        statusSurface::erase();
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
    if (!statusSurface::mayDraw()) {
        return;
    }
    std::string text = range_ ? statusText(heard_(), total_, parts_, keysStop_, *range_)
                              : statusText(heard_(), total_, parts_, keysStop_);
    // A line that wraps could not be redrawn in place.
    const int columns = statusSurface::columns();
    if (columns > 1 && text.size() >= static_cast<std::size_t>(columns)) {
        text.resize(static_cast<std::size_t>(columns) - 1);
    }
    shown_ = true;
    statusSurface::draw(text);
}

}  // namespace quintora
