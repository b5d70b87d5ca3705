#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lsp/byte_stream.h"

namespace quintora {

// One message body as framed on the wire: "Content-Length: N\r\n\r\n" and
// the N bytes.
std::string frameMessage(std::string_view body);

enum class FrameKind {
    Message,     // `body` holds one body
    BadHeader,   // a header block without a usable Content-Length: skipped
    TwoLengths,  // a header block with two Content-Lengths that differ: skipped
    Overlong,    // a Content-Length larger than its body: the next header was found in it
    TooLarge,    // a body longer than the limit: its bytes were read and dropped
    End,         // the input ended (inside a message or between two)
};

struct Frame {
    FrameKind kind = FrameKind::End;
    std::string body;
};

// Reads framed messages from a source. Header lines end in CR LF (a bare LF
// is taken too); headers other than Content-Length are ignored. A bad frame
// costs that frame alone wherever the message after it starts with its
// Content-Length header:
// - After a header block with no usable length, and after a body shorter
//   than its Content-Length said, the next "Content-Length:" header that
//   ends a line starts the next message, even with bytes before it on its
//   line.
// - A body is no JSON when it holds a Content-Length header line (a JSON
//   string holds no line break, and a header's name is no JSON outside
//   one): where one ends inside a body, even in bytes that come after the
//   length, the length was too large, and the next message starts there. So
//   a length that reaches past the body is found out when the next message's
//   header has come, not when the length is made up.
class MessageReader {
public:
    // Bodies longer than `maxBody` bytes are dropped.
    explicit MessageReader(ByteSource& source, std::size_t maxBody = defaultMaxBody);

    Frame next();

    static constexpr std::size_t defaultMaxBody = std::size_t{64} << 20;

private:
    // A header line without its line end; false at the end of the input.
    bool readLine(std::string& line);
    // At least one more byte in the buffer; false at the end of the input.
    // What is before `pos_` is dropped first, so offsets into the buffer
    // move down by `pos_`.
    bool fill();
    // The body of `length` bytes at `pos_`, kept or (`keep` false) dropped.
    Frame readBody(std::uint64_t length, bool keep);

    ByteSource& source_;
    std::size_t maxBody_;
    std::string buffer_;
    // What one read may bring, kept rather than made on the stack for every
    // read: a client that sends a byte at a time reads 64 KiB each time.
    std::unique_ptr<char[]> chunk_;
    std::size_t pos_ = 0;
};

}  // namespace quintora
