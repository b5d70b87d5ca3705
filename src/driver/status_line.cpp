#include "driver/status_line.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "audio/voice_mixer.h"
#include "audio/wave_device.h"
#include "driver/terminal.h"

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
    if (isatty(STDERR_FILENO) == 1) {
        TerminalSignalsBlocked blocked;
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
        eraseStatusLine();
        setStatusLineShown(false);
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
    // A job in the background keeps off the line of the one in front (and
    // would be stopped for writing, were the terminal set to stop it).
    if (!inForegroundOf(STDERR_FILENO)) {
        return;
    }
    std::string text = statusText(heard_(), total_, parts_, keysStop_);
    // A line that wraps could not be redrawn in place.
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
        text.size() >= size.ws_col) {
        text.resize(size.ws_col - 1u);
    }
    text = "\r" + text + "\033[K";
    shown_ = true;
    setStatusLineShown(true);
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace quintora
