// The reader: line and column counting, the end of the text, peeking and
// giving back, and the three token readers.
#include "compiler/score_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_score.h"

namespace quintora {
namespace {

using testing::TestScore;

std::int32_t column(const ScoreReader& reader) {
    return static_cast<std::int32_t>(reader.readPos) - static_cast<std::int32_t>(reader.lineStart);
}

struct Step {
    int byte;  // what nextChar returns
    std::int32_t line;
    std::int32_t column;  // after the call
};

TEST(ScoreReader, NextCharCountsLinesAndColumns) {
    struct Case {
        std::string text;
        std::vector<Step> steps;
    };

    const std::vector<Case> cases{
        {"AB", {{'A', 1, 1}, {'B', 1, 2}, {0xFF, 2, 0}, {0xFF, 2, 0}}},
        // A run of blank lines is passed over and counted on the way.
        {"\n\nA", {{'A', 3, 1}, {0xFF, 4, 0}}},
        {"A\n\n\nB", {{'A', 1, 1}, {'B', 4, 1}, {0xFF, 5, 0}}},
        // An empty text still holds the appended LF.
        {"", {{0xFF, 2, 0}, {0xFF, 2, 0}}},
        // A lone CR and a tab are ordinary bytes, one column each.
        {"\r\tA", {{'\r', 1, 1}, {'\t', 1, 2}, {'A', 1, 3}}},
        // A 0xFF inside the text is returned like any byte; reading goes on.
        {"A\xFF"
         "B",
         {{'A', 1, 1}, {0xFF, 1, 2}, {'B', 1, 3}, {0xFF, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        TestScore score(c.text);
        ScoreReader& reader = score.reader();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            EXPECT_EQ(reader.nextChar(), c.steps[i].byte);
            EXPECT_EQ(reader.lineNumber, c.steps[i].line);
            EXPECT_EQ(column(reader), c.steps[i].column);
        }
    }
}

TEST(ScoreReader, EndOfTextIsLineFeedsPlusTwoAtColumnZero) {
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"=6", 2}, {"=6\n", 3}, {"\n=6", 3}, {"=6\n\n\n", 5}};
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE("text \"" + text + "\"");
        TestScore score(text);
        ScoreReader& reader = score.reader();
        while (reader.nextChar() != 0xFF) {
        }
        EXPECT_EQ(reader.lineNumber, line);
        EXPECT_EQ(column(reader), 0);
        EXPECT_EQ(reader.readPos, reader.textEnd());
    }
}

TEST(ScoreReader, PeekSeesTheAppendedLineFeedThenTheEndMark) {
    TestScore score("A");
    ScoreReader& reader = score.reader();
    EXPECT_EQ(reader.peekChar(), 'A');
    EXPECT_EQ(reader.nextChar(), 'A');
    EXPECT_EQ(reader.peekChar(), '\n');
    EXPECT_EQ(reader.lineNumber, 1) << "peeking counts nothing";
    EXPECT_EQ(reader.nextChar(), 0xFF);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.peekChar(), 0xFF);
        EXPECT_EQ(reader.nextChar(), 0xFF);
        EXPECT_EQ(reader.lineNumber, 2) << "the end is counted once";
    }
}

TEST(ScoreReader, UnreadAtTheStartDoesNothing) {
    TestScore score("AB");
    ScoreReader& reader = score.reader();
    reader.unreadChar();
    EXPECT_EQ(reader.readPos, 0u);
    EXPECT_EQ(reader.nextChar(), 'A');
}

TEST(ScoreReader, UnreadStepsBackOneByteAndKeepsTheLineCount) {
    TestScore score("\nAB");
    ScoreReader& reader = score.reader();
    EXPECT_EQ(reader.nextChar(), 'A');
    reader.unreadChar();
    EXPECT_EQ(reader.lineNumber, 2);
    EXPECT_EQ(column(reader), 0);
    EXPECT_EQ(reader.nextChar(), 'A');
    EXPECT_EQ(reader.lineNumber, 2) << "the LF before A was not given back";
}

TEST(ScoreReader, UnreadAfterTheEndCountsTheAppendedLineFeedAgain) {
    TestScore score("A");
    ScoreReader& reader = score.reader();
    reader.nextChar();
    EXPECT_EQ(reader.nextChar(), 0xFF);
    EXPECT_EQ(reader.lineNumber, 2);
    reader.unreadChar();
    EXPECT_EQ(reader.peekChar(), '\n');
    EXPECT_EQ(reader.nextChar(), 0xFF);
    EXPECT_EQ(reader.lineNumber, 3);
}

// What a token reader gives for a text: a value, or an error at a position.
struct TokenCase {
    std::string text;
    int value;  // -1: an error is expected
    int code;
    std::int32_t line;
    std::int32_t column;
};

template <typename Read>
void checkTokens(const std::vector<TokenCase>& cases, Read read) {
    for (const TokenCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        TestScore score(c.text);
        ScoreReader& reader = score.reader();
        if (c.value >= 0) {
            EXPECT_EQ(read(reader), c.value);
            continue;
        }
        try {
            read(reader);
            ADD_FAILURE() << "no error";
        } catch (const CompileError& error) {
            EXPECT_EQ(errorNumber(error.code), c.code);
            EXPECT_EQ(error.line, c.line);
            EXPECT_EQ(error.column, c.column);
        }
    }
}

TEST(ScoreReader, ReadHexDigitTakesUpperCaseOnly) {
    checkTokens(
        {
            {"0", 0, 0, 0, 0},
            {"9", 9, 0, 0, 0},
            {"A", 10, 0, 0, 0},
            {"F", 15, 0, 0, 0},
            {"\n\n7", 7, 0, 0, 0},
            {"a", -1, 2, 1, 1},
            {"f", -1, 2, 1, 1},
            {"G", -1, 2, 1, 1},
            {"/", -1, 2, 1, 1},
            {":", -1, 2, 1, 1},
            {"@", -1, 2, 1, 1},
            {" 5", -1, 2, 1, 1},
            {"", -1, 2, 2, 0},
        },
        [](ScoreReader& reader) { return static_cast<int>(reader.readHexDigit()); });
}

TEST(ScoreReader, ReadHexByteReadsTheHighDigitFirst) {
    checkTokens(
        {
            {"3F", 0x3F, 0, 0, 0},
            {"F3", 0xF3, 0, 0, 0},
            {"00", 0, 0, 0, 0},
            {"FF", 255, 0, 0, 0},
            // The second digit may stand at the start of the next line.
            {"3\nF", 0x3F, 0, 0, 0},
            {"3G", -1, 2, 1, 2},
            {"3 F", -1, 2, 1, 2},
            {"3", -1, 2, 2, 0},
        },
        [](ScoreReader& reader) { return static_cast<int>(reader.readHexByte()); });
}

TEST(ScoreReader, ReadVoiceLetterTakesAToE) {
    checkTokens(
        {
            {"A", 0, 0, 0, 0},
            {"C", 2, 0, 0, 0},
            {"E", 4, 0, 0, 0},
            {"F", -1, 3, 1, 1},
            {"@", -1, 3, 1, 1},  // 0x40 - 0x41 wraps to 0xFF
            {"a", -1, 3, 1, 1},
            {" ", -1, 3, 1, 1},
            {"", -1, 3, 2, 0},
        },
        [](ScoreReader& reader) { return static_cast<int>(reader.readVoiceLetter()); });
}

TEST(ScoreReader, CompileErrorCarriesTheReadPosition) {
    TestScore score("AB\nCD");
    ScoreReader& reader = score.reader();
    reader.nextChar();
    reader.nextChar();
    reader.nextChar();  // C, on line 2
    try {
        reader.compileError(CompileErrorCode::BadPartId);
        ADD_FAILURE() << "no throw";
    } catch (const CompileError& error) {
        EXPECT_EQ(error.code, CompileErrorCode::BadPartId);
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.column, 1);
        EXPECT_EQ(error.offset, 4u);
    }
    // A jump back behind the line start, as a repeat makes it, gives a
    // negative column.
    reader.readPos = 0;
    try {
        reader.compileError(CompileErrorCode::BadCharacter);
        ADD_FAILURE() << "no throw";
    } catch (const CompileError& error) {
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.column, -3);
        EXPECT_EQ(error.offset, 0u);
    }
}

}  // namespace
}  // namespace quintora
