#include "driver/follow_stream.h"

#include <chrono>
#include <cstdio>
#include <span>

#include "audio/wave_device.h"
#include "audio/worker_thread.h"
#include "driver/display_text.h"
#include "driver/label_text.h"

namespace quintora {

namespace {

// Often enough that a mark follows the sound within a frame of a screen.
constexpr auto lookEvery = std::chrono::milliseconds(10);

// `label` read as labelText reads it, as a JSON string. The echo's reading
// tells characters from other bytes: a character is copied, a control
// escaped, and a byte that starts no character (a score saved in another
// encoding) becomes U+FFFD, as in the language server's answers, so that
// every line parses.
std::string jsonLabel(std::string_view label) {
    const std::string text = labelText(label);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    std::string quoted = "\"";
    for (std::size_t pos = 0; pos < bytes.size();) {
        const DisplayUnit unit = displayUnitAt(bytes, pos);
        const std::uint8_t byte = bytes[pos];
        if (unit.kind == DisplayKind::Character) {
            if (byte == '"' || byte == '\\') {
                quoted += '\\';
            }
            quoted.append(text, pos, unit.length);
        } else if (unit.kind == DisplayKind::Other && unit.length == 1) {
            quoted += "\\ufffd";
        } else {
            // A C0 control or DEL (one byte), or a C1 control (C2 80 to C2 9F).
            const unsigned code = unit.length == 1 ? byte : bytes[pos + 1];
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            quoted += escaped;
        }
        pos += unit.length;
    }
    return quoted + '"';
}

}  // namespace

std::vector<FollowStream::Entry> followEntries(const ScoreMap& map, const PracticePlan& plan) {
    std::vector<FollowStream::Entry> entries;
    for (const HeardMeasure& heard : heardMeasures(map)) {
        const std::uint64_t end = heard.start + heard.words;
        if (end <= plan.render.from || heard.start >= plan.render.to || heard.words == 0) {
            continue;
        }
        const MapMeasure& measure = map.measures()[heard.measure];
        const std::uint64_t start = std::max(heard.start, plan.render.from);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f",
                      static_cast<double>(heard.start) / WaveFormat{}.samplesPerSecond);
        std::string line = "{\"part\":" + std::to_string(map.parts()[heard.part].number) +
                           ",\"measure\":" + std::to_string(heard.number) + ",\"label\":";
        line += measure.label == noIndex ? "null"
                                         : jsonLabel(map.labelName(map.labels()[measure.label]));
        line += ",\"seconds\":";
        line += seconds;
        entries.push_back({start - plan.render.from, std::move(line)});
    }
    return entries;
}

Result<std::unique_ptr<FollowStream>> FollowStream::open(const std::string& path,
                                                         const ScoreMap& map,
                                                         const PracticePlan& plan,
                                                         std::function<std::uint64_t()> heard) {
    std::unique_ptr<FollowStream> stream(new FollowStream);
    if (Status opened = stream->out_.open(path); !opened) {
        return Error{ErrorKind::Usage,
                     "--follow " + path + ": cannot write there: " + opened.error().detail};
    }
    stream->path_ = path;
    stream->entries_ = followEntries(map, plan);
    stream->passWords_ = plan.words;
    stream->loop_ = plan.render.loop;
    stream->heard_ = std::move(heard);
    stream->thread_ = startWorkerThread([s = stream.get()] { s->run(); });
    return stream;
}

Status FollowStream::finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();  // its last look writes what is heard by now
    }
    if (failed_.load()) {
        return deviceError("--follow " + path_ + ": cannot write there: " + failure_);
    }
    return {};
}

FollowStream::~FollowStream() {
    [[maybe_unused]] const Status ignored = finish();
}

void FollowStream::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        catchUp(heard_());
        if (stopping_) {
            return;
        }
        wake_.wait_for(lock, lookEvery, [this] { return stopping_; });
    }
}

void FollowStream::catchUp(std::uint64_t heard) {
    if (entries_.empty() || failed_.load()) {
        return;
    }
    while (true) {
        const std::uint64_t pass = next_ / entries_.size();
        if (pass > 0 && (!loop_ || passWords_ == 0)) {
            return;
        }
        const Entry& entry = entries_[next_ % entries_.size()];
        // Heard once its first word has been: not before the device has
        // played a thing (a device that refuses never has), nor while its
        // start latency holds the sound back.
        const std::uint64_t at = pass * passWords_ + entry.offset;
        if (at >= heard) {
            return;
        }
        const std::string line = entry.line + ",\"pass\":" + std::to_string(pass + 1) + "}\n";
        if (Status written = out_.write(line); !written) {
            failure_ = written.error().detail;
            failed_.store(true);
            return;
        }
        ++next_;
    }
}

}  // namespace quintora
