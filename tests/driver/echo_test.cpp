// The echo of the first eight lines: byte for byte to a pipe or a file, and
// harmless on a terminal.
#include "driver/echo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/score_text.h"

namespace quintora {
namespace {

std::string echo(const std::string& file, EchoStyle style, std::size_t* largestPiece = nullptr) {
    const std::vector<std::uint8_t> text =
        makeScoreText(std::vector<std::uint8_t>(file.begin(), file.end()));
    std::string out;
    echoScoreHead(text, style, [&](std::string_view piece) {
        out += piece;
        if (largestPiece != nullptr && piece.size() > *largestPiece) {
            *largestPiece = piece.size();
        }
    });
    return out;
}

TEST(Echo, ControlBytesInCaretNotationOnATerminal) {
    struct Case {
        std::string file;
        std::string terminal;
    };

    const std::vector<Case> cases{
        // A window title, a hidden cursor, a switched character set.
        {"/ \x1B]0;owned\x07", "/ ^[]0;owned^G\r\n\r\n"},
        {"\x1B[?25l", "^[[?25l\r\n\r\n"},
        {"A\x0E"
         "B\x0F",
         "A^NB^O\r\n\r\n"},
        // A lone CR would return the cursor and overwrite the line.
        {"A\rB", "A^MB\r\n\r\n"},
        {std::string("\x7F\x00", 2), "^?^@\r\n\r\n"},
        // Tabs and line ends are the text's layout and stay.
        {"A\tB\nC", "A\tB\r\nC\r\n\r\n"},
        // Well-formed UTF-8 stays; C1 controls and malformed bytes do not.
        {"\xE2\x82\xAC \xC3\xA9", "\xE2\x82\xAC \xC3\xA9\r\n\r\n"},
        {"\xC2\x9B"
         "31m",
         "M-BM-^[31m\r\n\r\n"},
        {"\xFF\x80\xE2\x82", "M-^?M-^@M-bM-^B\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        EXPECT_EQ(echo(c.file, EchoStyle::Terminal), c.terminal);
        // To a pipe or a file: the bytes themselves.
        std::string bytes;
        for (char byte : c.file) {
            bytes += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
        }
        EXPECT_EQ(echo(c.file, EchoStyle::Bytes), bytes + "\r\n\r\n");
    }
}

TEST(Echo, OnlyEightLinesInBoundedPieces) {
    // A score of one long line is echoed whole, in pieces of at most 64 KiB;
    // of many lines only the first eight are looked at.
    const std::string line(1 << 20, '0');
    for (EchoStyle style : {EchoStyle::Bytes, EchoStyle::Terminal}) {
        std::size_t largest = 0;
        EXPECT_EQ(echo(line, style, &largest), line + "\r\n\r\n");
        EXPECT_LE(largest, 64u * 1024 + 8);
        std::string many;
        for (int i = 0; i < 100; ++i) {
            many += "L\n";
        }
        std::string eight;
        for (int i = 0; i < 8; ++i) {
            eight += "L\r\n";
        }
        EXPECT_EQ(echo(many, style), eight + "\r\n");
    }
}

}  // namespace
}  // namespace quintora
