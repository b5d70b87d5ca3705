#include "driver/follow_stream.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "audio/wave_device.h"
#include "audio/worker_thread.h"

namespace quintora {

namespace {

// Often enough that a mark follows the sound within a frame of a screen.
constexpr auto lookEvery = std::chrono::milliseconds(10);

std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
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
                                         : jsonString(map.labelName(map.labels()[measure.label]));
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
    // A UTF-8 name, which on Windows reaches the wide call; the same bytes
    // (LF line ends) on every system.
    const std::u8string name(path.begin(), path.end());
    stream->out_.open(std::filesystem::path(name),
                      std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream->out_) {
        return Error{ErrorKind::Usage, "--follow " + path + ": cannot write there"};
    }
    stream->entries_ = followEntries(map, plan);
    stream->passWords_ = plan.words;
    stream->loop_ = plan.render.loop;
    stream->heard_ = std::move(heard);
    stream->thread_ = startWorkerThread([s = stream.get()] { s->run(); });
    return stream;
}

FollowStream::~FollowStream() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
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
    if (entries_.empty()) {
        return;
    }
    while (true) {
        const std::uint64_t pass = next_ / entries_.size();
        if (pass > 0 && (!loop_ || passWords_ == 0)) {
            return;
        }
        const Entry& entry = entries_[next_ % entries_.size()];
        const std::uint64_t at = pass * passWords_ + entry.offset;
        if (at > heard) {
            return;
        }
        out_ << entry.line << ",\"pass\":" << pass + 1 << "}\n";
        out_.flush();
        ++next_;
    }
}

}  // namespace quintora
