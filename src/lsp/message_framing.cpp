#include "lsp/message_framing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace quintora {

namespace {

constexpr std::string_view lengthHeader = "content-length:";
// A header line longer than this is no header: only its last bytes are kept
// (up to twice this), so that a stream of garbage costs no more memory than
// that, and a header after the rest of a frame that went wrong is still
// found at the end of its line.
constexpr std::size_t maxLineBytes = 8192;
constexpr std::size_t chunkBytes = 65536;  // at most this much per read
// The longest Content-Length line looked for inside a body: the name, a
// value of up to 18 digits and some spaces.
constexpr std::size_t headerLineBytes = 64;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Where the last "Content-Length:" starts in `line`, ignoring case, or npos.
std::size_t findLengthHeader(std::string_view line) {
    for (std::size_t i = line.size(); i >= lengthHeader.size(); --i) {
        const std::size_t at = i - lengthHeader.size();
        bool same = true;
        for (std::size_t j = 0; j < lengthHeader.size() && same; ++j) {
            same = lower(line[at + j]) == lengthHeader[j];
        }
        if (same) {
            return at;
        }
    }
    return std::string_view::npos;
}

// The decimal value after the header name, spaces around it allowed.
std::optional<std::uint64_t> lengthValue(std::string_view value) {
    while (!value.empty() && isBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && isBlank(value.back())) {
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

enum class LineMatch { No, Partial, Whole };

// Whether `bytes` are a Content-Length header line with a length that
// lengthValue() takes, up to its LF (Whole), the start of one (Partial), or
// neither.
LineMatch headerLineMatch(std::string_view bytes) {
    if (bytes.size() > headerLineBytes) {
        return LineMatch::No;
    }
    std::size_t i = 0;
    for (; i < lengthHeader.size(); ++i) {
        if (i == bytes.size()) {
            return LineMatch::Partial;
        }
        if (lower(bytes[i]) != lengthHeader[i]) {
            return LineMatch::No;
        }
    }
    std::size_t digits = 0;
    bool after = false;  // blanks after the digits
    bool cr = false;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            return digits > 0 && i + 1 == bytes.size() ? LineMatch::Whole : LineMatch::No;
        }
        if (cr) {
            return LineMatch::No;
        }
        if (c == '\r' && digits > 0) {
            cr = true;
        } else if (isBlank(c)) {
            after = digits > 0;
        } else if (c < '0' || c > '9' || after || ++digits > 18) {
            return LineMatch::No;
        }
    }
    return LineMatch::Partial;
}

// Where a Content-Length header line that ends (with its LF) in
// `bytes[from...]` starts, or npos.
std::size_t headerLineIn(std::string_view bytes, std::size_t from) {
    for (std::size_t lf = bytes.find('\n', from); lf != std::string_view::npos;
         lf = bytes.find('\n', lf + 1)) {
        const std::size_t back = lf > headerLineBytes ? lf - headerLineBytes : 0;
        const std::size_t at = findLengthHeader(bytes.substr(back, lf - back));
        if (at != std::string_view::npos &&
            headerLineMatch(bytes.substr(back + at, lf + 1 - back - at)) == LineMatch::Whole) {
            return back + at;
        }
    }
    return std::string_view::npos;
}

// Where a Content-Length header line that `bytes` end inside starts, or npos.
std::size_t headerLineStartIn(std::string_view bytes) {
    const std::size_t back = bytes.size() > headerLineBytes ? bytes.size() - headerLineBytes : 0;
    for (std::size_t at = back; at < bytes.size(); ++at) {
        if (lower(bytes[at]) == lengthHeader[0] &&
            headerLineMatch(bytes.substr(at)) == LineMatch::Partial) {
            return at;
        }
    }
    return std::string_view::npos;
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
            if (line.size() == 2 * maxLineBytes) {
                line.erase(0, maxLineBytes);
            }
            line += c;
        }
        if (!fill()) {
            return false;
        }
    }
}

Frame MessageReader::next() {
    std::optional<std::uint64_t> length;
    bool bad = false;         // a Content-Length whose value is no length
    bool twoLengths = false;  // two that differ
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
        if (at == std::string::npos) {
            continue;
        }
        const std::optional<std::uint64_t> value =
            lengthValue(std::string_view(line).substr(at + lengthHeader.size()));
        if (at > 0) {
            // Bytes before the header on its line are the rest of a frame
            // that went wrong: the next header block starts here.
            if (value) {
                length = value;
                bad = false;
                twoLengths = false;
            }
        } else if (!value) {
            bad = true;
        } else if (length && *length != *value) {
            twoLengths = true;  // which one is the body's cannot be told
        } else {
            length = value;
        }
    }
    if (twoLengths) {
        return {FrameKind::TwoLengths, {}};
    }
    if (bad || !length) {
        return {FrameKind::BadHeader, {}};
    }
    return readBody(*length, *length <= maxBody_);
}

Frame MessageReader::readBody(std::uint64_t length, bool keep) {
    // The body's bytes are looked at as they come, for a header line: a
    // body that holds one is no JSON, and the length that made it reach
    // that far was too large. A dropped body keeps only its last bytes,
    // where a header line cut by a read may begin.
    std::size_t from = pos_;      // the first of the body's bytes still kept
    std::size_t scan = pos_;      // the first not looked at yet
    std::uint64_t left = length;  // bytes of the body not looked at yet
    const auto refill = [&](std::size_t& end) {
        const std::size_t shift = pos_;
        const bool more = fill();
        from -= shift;
        scan -= shift;
        end -= shift;
        return more;
    };
    if (keep && length > buffer_.size() - pos_) {
        // Room for the body at once, rather than copies of a growing buffer.
        buffer_.reserve(buffer_.size() + static_cast<std::size_t>(length));
    }
    for (;;) {
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size() - scan));
        const std::size_t header =
            headerLineIn(std::string_view(buffer_).substr(from, scan + take - from), scan - from);
        if (header != std::string_view::npos) {
            pos_ = from + header;
            return {FrameKind::Overlong, {}};
        }
        scan += take;
        left -= take;
        if (left == 0) {
            break;
        }
        if (!keep) {
            pos_ = scan - std::min(scan - from, headerLineBytes);
            from = pos_;
        }
        std::size_t unused = 0;
        if (!refill(unused)) {
            return {FrameKind::End, {}};
        }
    }
    // A body that ends inside what may be a header line: the bytes after it
    // tell, and they are on their way when it is one.
    const std::size_t start =
        headerLineStartIn(std::string_view(buffer_).substr(from, scan - from));
    if (start != std::string_view::npos) {
        std::size_t end = scan;
        LineMatch match = LineMatch::Partial;
        while (match == LineMatch::Partial && (end < buffer_.size() || refill(end))) {
            ++end;
            match =
                headerLineMatch(std::string_view(buffer_).substr(from + start, end - from - start));
        }
        if (match == LineMatch::Whole) {
            pos_ = from + start;
            return {FrameKind::Overlong, {}};
        }
    }
    pos_ = scan;
    if (!keep) {
        return {FrameKind::TooLarge, {}};
    }
    Frame frame{FrameKind::Message, {}};
    if (from == 0 && length > chunkBytes) {
        // A long body is handed over rather than copied; what came after it
        // (less than a read) stays.
        std::string rest = buffer_.substr(pos_);
        buffer_.resize(pos_);
        frame.body = std::move(buffer_);
        buffer_ = std::move(rest);
        pos_ = 0;
        return frame;
    }
    frame.body = buffer_.substr(from, static_cast<std::size_t>(length));
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    return frame;
}

}  // namespace quintora
