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

// "m:ss", or "h:mm:ss" when the song lasts an hour or more.
std::string clockText(std::uint64_t words, bool withHours) {
    const std::uint64_t seconds = words / WaveFormat{}.samplesPerSecond;
    char text[32];
    if (withHours) {
        std::snprintf(
            text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
            static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02u", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    }
    return text;
}

}  // namespace

std::vector<PartSpan> partSpans(const ScoreArena& arena, const SoundTables& tables) {
    std::vector<PartSpan> parts;
    std::uint64_t start = 0;
    std::uint32_t headerOffset = 0;  // the list head, which is always empty
    do {
        const PartHeader header = arena.header(headerOffset);
        const std::uint64_t words = partLengthInWords(arena, tables, header);
        if (words > 0) {
            parts.push_back({start, words, static_cast<int>(parts.size()) + 1, header.id});
            start += words;
        }
        headerOffset = header.next;
    } while (headerOffset != 0);
    return parts;
}

std::string statusText(std::uint64_t heard, std::uint64_t total, const std::vector<PartSpan>& parts,
                       bool keysStop) {
    const bool withHours = total / WaveFormat{}.samplesPerSecond >= 3600;
    std::string text =
        clockText(std::min(heard, total), withHours) + " / " + clockText(total, withHours);
    const PartSpan* part = nullptr;
    for (const PartSpan& candidate : parts) {
        if (candidate.start <= heard || part == nullptr) {
            part = &candidate;
        }
    }
    if (part != nullptr) {
        text += "  part " + std::to_string(part->number) + " of " + std::to_string(parts.size());
        if (part->id != 0) {
            char id[16];
            std::snprintf(id, sizeof id, " (id %02X)", part->id);
            text += id;
        }
    }
    if (keysStop) {
        text += "  press any key to stop";
    }
    return text;
}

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
