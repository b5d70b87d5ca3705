#include "lsp/message_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/memory_stream.h"

namespace quintora {
namespace {

// The frames read from `input`, the end left out: a body as it is, a bad
// header as "<bad>", a dropped large body as "<large>".
std::vector<std::string> framesOf(const std::string& input, std::size_t chunk,
                                  std::size_t maxBody = MessageReader::defaultMaxBody) {
    MemorySource source(input, chunk);
    MessageReader reader(source, maxBody);
    std::vector<std::string> out;
    for (Frame frame = reader.next(); frame.kind != FrameKind::End; frame = reader.next()) {
        out.push_back(frame.kind == FrameKind::Message     ? frame.body
                      : frame.kind == FrameKind::BadHeader ? "<bad>"
                                                           : "<large>");
    }
    return out;
}

TEST(MessageFramingTest, FramesABody) {
    EXPECT_EQ(frameMessage("{}"), "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(frameMessage(""), "Content-Length: 0\r\n\r\n");
}

TEST(MessageFramingTest, ReadsFramesWhateverTheChunks) {
    struct Case {
        std::string input;
        std::vector<std::string> frames;
    };

    const std::vector<Case> cases = {
        {"Content-Length: 2\r\n\r\n{}", {"{}"}},
        {frameMessage("[1]") + frameMessage("\"\xC3\xA9\""), {"[1]", "\"\xC3\xA9\""}},
        // Other headers, any case, a bare LF, spaces around the value.
        {"content-type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length:  3 \n\n[2]",
         {"[2]"}},
        // A body with CR LF inside is taken byte for byte.
        {"Content-Length: 4\r\n\r\n\r\n\r\n", {"\r\n\r\n"}},
        // No Content-Length, a value that is no number, a negative one.
        {"X: 1\r\n\r\n" + frameMessage("{}"), {"<bad>", "{}"}},
        {"Content-Length: two\r\n\r\n" + frameMessage("{}"), {"<bad>", "{}"}},
        {"Content-Length: -2\r\n\r\n" + frameMessage("{}"), {"<bad>", "{}"}},
        // A Content-Length too short: the rest of the body runs into the next
        // header line, and the next message is still found.
        {"Content-Length: 3\r\n\r\n{\"a\":1}" + frameMessage("{}"), {"{\"a", "{}"}},
        // A body past the limit is read and dropped.
        {"Content-Length: 20\r\n\r\n" + std::string(20, 'x') + frameMessage("{}"),
         {"<large>", "{}"}},
        // Blank lines between messages.
        {"\r\n\r\n" + frameMessage("{}"), {"{}"}},
        // Cut short: in the header, in the body.
        {"Content-Len", {}},
        {"Content-Length: 10\r\n\r\n{}", {}},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(c.input + " in chunks of " + std::to_string(chunk));
            EXPECT_EQ(framesOf(c.input, chunk, 16), c.frames);
        }
    }
}

TEST(MessageFramingTest, AHeaderLineOfGarbageCostsBoundedMemory) {
    const std::string input = std::string(1 << 20, 'g') + "\r\n\r\n" + frameMessage("{}");
    EXPECT_EQ(framesOf(input, 4096), (std::vector<std::string>{"<bad>", "{}"}));
}

TEST(MessageFramingTest, ReadsALargeBody) {
    const std::string body = "\"" + std::string(10 << 20, 'Q') + "\"";
    EXPECT_EQ(framesOf(frameMessage(body), 65536), std::vector<std::string>{body});
}

}  // namespace
}  // namespace quintora
