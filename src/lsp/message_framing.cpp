#include "lsp/message_framing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace quintora {

namespace {

constexpr std::string_view lengthHeader = "content-length:";
// A header line longer than this is no header: it is dropped in pieces, so
// that a stream of garbage costs no more memory than this.
constexpr std::size_t maxLineBytes = 8192;
constexpr std::size_t chunkBytes = 65536;  // at most this much per read

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where "Content-Length:" starts in `line`, ignoring case, or npos.
std::size_t findLengthHeader(std::string_view line) {
    if (line.size() < lengthHeader.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = 0; i + lengthHeader.size() <= line.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < lengthHeader.size() && same; ++j) {
            same = lower(line[i + j]) == lengthHeader[j];
        }
        if (same) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The decimal value after the header name, spaces around it allowed.
std::optional<std::uint64_t> lengthValue(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (value.empty() || value.size() > 18) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

}  // namespace

std::string frameMessage(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

MessageReader::MessageReader(ByteSource& source, std::size_t maxBody)
    : source_(source),
      maxBody_(maxBody),
      chunk_(std::make_unique_for_overwrite<char[]>(chunkBytes)) {}

bool MessageReader::fill() {
    if (pos_ > 0) {
        buffer_.erase(0, pos_);  // what was taken goes: the buffer holds one message at most
        pos_ = 0;
    }
    const std::size_t got = source_.read(std::span<char>(chunk_.get(), chunkBytes));
    if (got == 0) {
        return false;
    }
    buffer_.append(chunk_.get(), got);
    return true;
}

bool MessageReader::readLine(std::string& line) {
    line.clear();
    for (;;) {
        while (pos_ < buffer_.size()) {
            const char c = buffer_[pos_++];
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                return true;
            }
            if (line.size() < maxLineBytes) {
                line += c;
            }
        }
        if (!fill()) {
            return false;
        }
    }
}

Frame MessageReader::next() {
    std::optional<std::uint64_t> length;
    bool sawHeader = false;
    std::string line;
    for (;;) {
        if (!readLine(line)) {
            return {FrameKind::End, {}};
        }
        if (line.empty()) {
            if (sawHeader) {
                break;  // the end of a header block
            }
            continue;  // blank lines between messages
        }
        sawHeader = true;
        const std::size_t at = findLengthHeader(line);
        if (at != std::string::npos) {
            // Bytes before the header are the rest of a frame that went wrong.
            length = lengthValue(std::string_view(line).substr(at + lengthHeader.size()));
        }
    }
    if (!length) {
        return {FrameKind::BadHeader, {}};
    }
    const std::uint64_t wanted = *length;
    if (wanted > maxBody_) {
        std::uint64_t left = wanted;
        while (left > 0) {
            if (pos_ == buffer_.size() && !fill()) {
                return {FrameKind::End, {}};
            }
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size() - pos_));
            pos_ += take;
            left -= take;
        }
        return {FrameKind::TooLarge, {}};
    }
    const auto size = static_cast<std::size_t>(wanted);
    while (buffer_.size() - pos_ < size) {
        if (!fill()) {
            return {FrameKind::End, {}};
        }
    }
    Frame frame{FrameKind::Message, buffer_.substr(pos_, size)};
    pos_ += size;
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    return frame;
}

}  // namespace quintora
