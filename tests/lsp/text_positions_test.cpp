#include "lsp/text_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quintora {
namespace {

// "a", "é" (two bytes, one UTF-16 unit), "€" (three bytes, one unit),
// "𝄞" (four bytes, two units: a surrogate pair), "b".
const std::string letters =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"
    "b";

struct PositionCase {
    std::size_t offset;
    LspPosition utf16;
    LspPosition utf8;
};

TEST(TextPositionsTest, OffsetsToPositionsAndBack) {
    const std::string text = letters + "\nQ\r\nx\ry";
    const LineIndex lines(text);
    EXPECT_EQ(lines.lineCount(), 4u);
    const std::vector<PositionCase> cases = {
        {0, {0, 0}, {0, 0}},    // a
        {1, {0, 1}, {0, 1}},    // é
        {3, {0, 2}, {0, 3}},    // €
        {6, {0, 3}, {0, 6}},    // 𝄞
        {10, {0, 5}, {0, 10}},  // b
        {11, {0, 6}, {0, 11}},  // the line's end
        {12, {1, 0}, {1, 0}},   // Q
        {13, {1, 1}, {1, 1}},   // the CR of CR LF
        {15, {2, 0}, {2, 0}},   // x
        {17, {3, 0}, {3, 0}},   // y, after a lone CR
        {18, {3, 1}, {3, 1}},   // the end
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.offset);
        const LspPosition utf16 = lines.positionOf(c.offset, PositionEncoding::Utf16);
        const LspPosition utf8 = lines.positionOf(c.offset, PositionEncoding::Utf8);
        EXPECT_EQ(utf16.line, c.utf16.line);
        EXPECT_EQ(utf16.character, c.utf16.character);
        EXPECT_EQ(utf8.line, c.utf8.line);
        EXPECT_EQ(utf8.character, c.utf8.character);
        EXPECT_EQ(lines.offsetOf(c.utf16, PositionEncoding::Utf16), c.offset);
        EXPECT_EQ(lines.offsetOf(c.utf8, PositionEncoding::Utf8), c.offset);
    }
}

TEST(TextPositionsTest, PositionsPastTheEndOrInsideALetter) {
    const std::string text = letters + "\nQ";
    const LineIndex lines(text);

    struct Case {
        LspPosition position;
        PositionEncoding encoding;
        std::size_t offset;
    };

    const std::vector<Case> cases = {
        {{0, 99}, PositionEncoding::Utf16, 11},  // past the line: its end, not the next line
        {{0, 99}, PositionEncoding::Utf8, 11},
        {{7, 0}, PositionEncoding::Utf16, text.size()},  // past the last line
        {{UINT64_MAX, UINT64_MAX}, PositionEncoding::Utf8, text.size()},
        {{0, 4}, PositionEncoding::Utf16, 6},  // between the two halves of 𝄞: its start
        {{0, 2}, PositionEncoding::Utf8, 1},   // inside é
        {{0, 8}, PositionEncoding::Utf8, 6},   // inside 𝄞
        {{1, 1}, PositionEncoding::Utf16, text.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position.line) + ":" + std::to_string(c.position.character));
        EXPECT_EQ(lines.offsetOf(c.position, c.encoding), c.offset);
    }
    EXPECT_EQ(lines.positionOf(999, PositionEncoding::Utf16).line, 1u);
}

TEST(TextPositionsTest, MalformedBytesCountOneEach) {
    // A lone continuation byte, a lead byte cut short, an overlong form and a
    // surrogate written in UTF-8.
    const std::string text =
        "\x80"
        "\xC3"
        "\xC0\xAF"
        "\xED\xA0\x80"
        "Q";
    const LineIndex lines(text);
    EXPECT_EQ(lines.positionOf(text.size() - 1, PositionEncoding::Utf16).character, 7u);
    EXPECT_EQ(lines.offsetOf({0, 7}, PositionEncoding::Utf16), text.size() - 1);
}

}  // namespace
}  // namespace quintora
