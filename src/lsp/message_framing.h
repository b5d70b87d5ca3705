#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "lsp/byte_stream.h"

namespace quintora {

// One message body as framed on the wire: "Content-Length: N\r\n\r\n" and
// the N bytes.
std::string frameMessage(std::string_view body);

enum class FrameKind {
    Message,    // `body` holds one body
    BadHeader,  // a header block without a usable Content-Length: skipped
    TooLarge,   // a body longer than the limit: its bytes were read and dropped
    End,        // the input ended (inside a message or between two)
};

struct Frame {
    FrameKind kind = FrameKind::End;
    std::string body;
};

// Reads framed messages from a source. Header lines end in CR LF (a bare LF
// is taken too); headers other than Content-Length are ignored. After bytes
// that are no header (a body shorter than its Content-Length said), the next
// "Content-Length:" found in a line starts the next message, so one bad
// frame costs that frame alone.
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
    bool fill();

    ByteSource& source_;
    std::size_t maxBody_;
    std::string buffer_;
    // What one read may bring, kept rather than made on the stack for every
    // read: a client that sends a byte at a time reads 64 KiB each time.
    std::unique_ptr<char[]> chunk_;
    std::size_t pos_ = 0;
};

}  // namespace quintora
