#include "lsp/message_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/memory_stream.h"

namespace quintora {
namespace {

// The frames read from `input`, the end left out: a body as it is, the
// others by their kind.
std::vector<std::string> framesOf(const std::string& input, std::size_t chunk,
                                  std::size_t maxBody = MessageReader::defaultMaxBody) {
    MemorySource source(input, chunk);
    MessageReader reader(source, maxBody);
    std::vector<std::string> out;
    for (Frame frame = reader.next(); frame.kind != FrameKind::End; frame = reader.next()) {
        switch (frame.kind) {
            case FrameKind::Message:
                out.push_back(frame.body);
                break;
            case FrameKind::BadHeader:
                out.emplace_back("<bad>");
                break;
            case FrameKind::TwoLengths:
                out.emplace_back("<two lengths>");
                break;
            case FrameKind::Overlong:
                out.emplace_back("<overlong>");
                break;
            case FrameKind::TooLarge:
                out.emplace_back("<large>");
                break;
            case FrameKind::End:
                break;
        }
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

// Whatever is wrong with a frame, the message after it is read, as long as
// it starts with its own Content-Length header.
TEST(MessageFramingTest, ABadFrameCostsThatMessageAlone) {
    const std::string next = frameMessage("[1]") + frameMessage("[2]");

    struct Case {
        std::string input;
        std::vector<std::string> frames;
    };

    const std::vector<Case> cases = {
        // No Content-Length: the body is skipped up to the next one, however
        // long it is and whatever line breaks it holds.
        {"Content-Lenght: 9000\r\n\r\n" + std::string(9000, 'x') + next, {"<bad>", "[1]", "[2]"}},
        {"Content-Lenght: 12\r\n\r\n{\r\n\"a\": 1\r\n}" + next, {"<bad>", "[1]", "[2]"}},
        // Two that differ: neither is taken.
        {"Content-Length: 2\r\nContent-Length: 40\r\n\r\n{}" + next,
         {"<two lengths>", "[1]", "[2]"}},
        {"Content-Length: 40\r\nContent-Length: 2\r\n\r\n{}" + next,
         {"<two lengths>", "[1]", "[2]"}},
        {"Content-Length: 2\r\ncontent-length: 2\r\n\r\n{}" + next, {"{}", "[1]", "[2]"}},
        // Larger than the body: the next header line inside it ends it,
        // whether the length reaches into the next body, ends inside that
        // header line, or is past every limit.
        {"Content-Length: 30\r\n\r\n{}" + next, {"<overlong>", "[1]", "[2]"}},
        {"Content-Length: 12\r\n\r\n{}" + next, {"<overlong>", "[1]", "[2]"}},
        {"Content-Length: 99999999999\r\n\r\n{}" + next, {"<overlong>", "[1]", "[2]"}},
        // Bytes with no line break before a header.
        {std::string(20000, 'g') + next, {"[1]", "[2]"}},
        // A JSON body cannot hold a header line: a header's words in a
        // string, or a body ending in what could start one, are the body's.
        {frameMessage(R"(["Content-Length: 3\r\n\r\n"])") + next,
         {R"(["Content-Length: 3\r\n\r\n"])", "[1]", "[2]"}},
        {frameMessage("[\"Content-Length:\",\r\n3\r\n]") + next,
         {"[\"Content-Length:\",\r\n3\r\n]", "[1]", "[2]"}},
        {frameMessage("[1]C") + next, {"[1]C", "[1]", "[2]"}},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(c.input.substr(0, 60) + " in chunks of " + std::to_string(chunk));
            EXPECT_EQ(framesOf(c.input, chunk), c.frames);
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
