// Notes and rests as voice buffer entries: note codes, accidental marks,
// duration suffixes and articulations.
#include "compiler/notes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_score.h"

namespace quintora {
namespace {

using testing::ExpectedFrame;
using testing::TestScore;

std::string hex(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", value);
    return buffer;
}

struct Entry {
    int duration;
    int code;
};

// Reads one note token from `text` with readNote, as the interpreter hands it
// over: its first character already consumed.
std::vector<Entry> readOneNote(TestScore& score, std::uint8_t noteMode, std::uint8_t duration) {
    Compilation& c = score.compilation();
    c.state.noteMode = static_cast<NoteMode>(noteMode);
    c.state.noteDuration = duration;
    readNote(c, c.reader.nextChar());
    const VoiceBuffer& voice = c.voices[c.state.currentVoice];
    std::vector<Entry> entries;
    for (int i = 0; i < voice.cursor; ++i) {
        entries.push_back({voice.entries[i].duration, voice.entries[i].code});
    }
    return entries;
}

struct CodeCase {
    std::uint8_t mode;
    std::string text;
    int code;                  // -1: error 2
    std::size_t consumed = 0;  // bytes the token takes (0: the whole text)
};

void checkCodes(const std::vector<CodeCase>& cases) {
    for (const CodeCase& c : cases) {
        SCOPED_TRACE("mode " + hex(c.mode) + ", token \"" + c.text + "\"");
        TestScore score(c.text);
        if (c.code < 0) {
            try {
                readOneNote(score, c.mode, 48);
                ADD_FAILURE() << "no error";
            } catch (const CompileError& error) {
                EXPECT_EQ(error.code, CompileErrorCode::BadCharacter);
            }
            continue;
        }
        const std::vector<Entry> entries = readOneNote(score, c.mode, 48);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(hex(entries[0].code), hex(c.code));
        EXPECT_EQ(entries[0].duration, 48);
        // The character after the token is given back, whatever it is.
        EXPECT_EQ(score.reader().readPos, c.consumed ? c.consumed : c.text.size());
    }
}

TEST(ReadNote, CodesCountingUpward) {
    checkCodes({
        {0x00, "5", 0x05},
        {0x00, "-5", 0x85},
        {0x00, "+5", 0x05},
        {0x00, "0", 0x80},
        {0x00, "9", 0x09},
        {0x00, "A", 0x0A},
        {0x00, "F", 0x0F},
        {0x00, "G", 0x00},
        {0x00, "+G", 0x00},
        {0x00, "-G", -1},
        {0x00, "B&", 0x4B},
        {0x00, "3##", 0x33},
        {0x00, "3%", 0x13},
        {0x00, "$", 0x70},
        // The sign, degree and mark may each stand on the next line.
        {0x00, "-\n5\n#", 0xA5},
    });
}

TEST(ReadNote, CodesCountingDownward) {
    checkCodes({
        {0x80, "5", 0x85},
        {0x80, "+5", 0x05},
        {0x80, "0", 0x80},
        {0x80, "G", -1},
        {0x80, "+G", 0x00},
    });
}

TEST(ReadNote, CodesOfFixedPitches) {
    checkCodes({
        {0x60, "5", 0x65},
        {0x60, "0", 0xE0},
        {0x60, "F", 0x6F},
        {0x60, "-5", 0x85},
        {0x60, "+5", 0x05},
        {0x60, "+G", 0x00},
        {0x60, "G", -1},
        // The marks are OR-ed into the fixed-pitch class.
        {0x60, "5#", 0x65},
        {0x60, "5&", 0x65},
        {0x60, "5%", 0x75},
        {0x60, "5%%", 0x75},
        {0x60, "5##", 0x75},
        {0x60, "5&&", 0x75},
    });
}

TEST(ReadNote, EveryPairOfAccidentalMarks) {
    checkCodes({
        {0x00, "3", 0x03},
        {0x00, "3#", 0x23},
        {0x00, "3##", 0x33},
        {0x00, "3#%", 0x23},
        {0x00, "3#&", 0x03},
        {0x00, "3%", 0x13},
        {0x00, "3%#", 0x23},
        {0x00, "3%%", 0x13},
        {0x00, "3%&", 0x43},
        {0x00, "3&", 0x43},
        {0x00, "3&#", 0x03},
        {0x00, "3&%", 0x43},
        {0x00, "3&&", 0x53},
        // A third mark is not part of the note.
        {0x00, "3###", 0x33, 3},
        // A rest takes no mark: the "#" is left for the next token.
        {0x00, "$#", 0x70, 1},
        {0x00, "5x", 0x05, 1},
    });
}

TEST(ReadNote, CharactersThatStartNoNote) {
    checkCodes({
        {0x00, "x", -1},
        {0x00, "H", -1},
        {0x00, "#", -1},
        {0x00, "+x", -1},
        {0x00, "-$", -1},
        {0x00, "+", -1},
        {0x00, "\t", -1},
    });
}

TEST(ReadNote, Articulations) {
    struct Case {
        std::uint8_t mode;
        int duration;
        std::string text;
        std::vector<Entry> entries;
    };

    const std::vector<Case> cases{
        // A quarter note.
        {0x00, 48, "0'", {{47, 0x80}, {1, 0x70}}},
        {0x00, 48, "0\"", {{46, 0x80}, {2, 0x70}}},
        {0x00, 48, "0,", {{24, 0x80}, {24, 0x70}}},
        {0x00, 48, "0;", {{36, 0x80}, {12, 0x70}}},
        // Fixed-pitch mode detaches the other way round: a short sound.
        {0x60, 48, "0'", {{1, 0xE0}, {47, 0x70}}},
        {0x60, 48, "0\"", {{2, 0xE0}, {46, 0x70}}},
        {0x60, 48, "0,", {{24, 0xE0}, {24, 0x70}}},
        {0x60, 48, "0;", {{36, 0xE0}, {12, 0x70}}},
        // ... even for a tempered note written with a sign in that mode.
        {0x60, 48, "+5'", {{1, 0x05}, {47, 0x70}}},
        {0x60, 48, "-5\"", {{2, 0x85}, {46, 0x70}}},
        // Too short to split.
        {0x00, 1, "0'", {{1, 0x80}}},
        {0x00, 1, "0\"", {{1, 0x80}}},
        {0x00, 1, "0,", {{1, 0x80}}},
        {0x00, 1, "0;", {{1, 0x80}}},
        {0x00, 2, "0'", {{1, 0x80}, {1, 0x70}}},
        {0x00, 2, "0,", {{1, 0x80}, {1, 0x70}}},
        {0x00, 2, "0\"", {{2, 0x80}}},
        {0x00, 2, "0;", {{2, 0x80}}},
        {0x00, 3, "0\"", {{1, 0x80}, {2, 0x70}}},
        {0x00, 3, "0;", {{3, 0x80}}},
        {0x00, 4, "0;", {{3, 0x80}, {1, 0x70}}},
        {0x00, 5, "0;", {{4, 0x80}, {1, 0x70}}},
        {0x00, 5, "0,", {{3, 0x80}, {2, 0x70}}},
        {0x00, 224, "0'", {{223, 0x80}, {1, 0x70}}},
        // A rest splits into two rests; marks and line breaks come first.
        {0x00, 48, "$'", {{47, 0x70}, {1, 0x70}}},
        {0x00, 48, "0#'", {{47, 0xA0}, {1, 0x70}}},
        {0x00, 48, "0\n'", {{47, 0x80}, {1, 0x70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + hex(c.mode) + ", " + std::to_string(c.duration) + " ticks, \"" +
                     c.text + "\"");
        TestScore score(c.text);
        const std::vector<Entry> entries =
            readOneNote(score, c.mode, static_cast<std::uint8_t>(c.duration));
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].duration, c.entries[i].duration) << "entry " << i;
            EXPECT_EQ(hex(entries[i].code), hex(c.entries[i].code)) << "entry " << i;
        }
        EXPECT_EQ(score.compilation().state.noteDuration, c.duration) << "length stays set";
    }
}

TEST(ReadNote, GoesToTheCurrentVoice) {
    TestScore score("7");
    score.compilation().state.currentVoice = 3;
    readOneNote(score, 0x00, 12);
    EXPECT_EQ(score.compilation().voices[3].cursor, 1);
    EXPECT_EQ(score.compilation().voices[0].cursor, 0);
}

// Every cell of the durations table, as the frame length of one note.
TEST(SetDuration, EveryLetterAndSuffix) {
    struct Row {
        char letter;
        std::array<int, 5> ticks;  // plain, ":", ".", "..", ":." (0: error 6)
    };

    const std::array<const char*, 5> suffixes{"", ":", ".", "..", ":."};
    const std::vector<Row> rows{
        {'W', {192, 128, 0, 0, 224}}, {'H', {96, 64, 144, 168, 112}}, {'Q', {48, 32, 72, 84, 56}},
        {'I', {24, 16, 36, 42, 28}},  {'S', {12, 8, 18, 21, 14}},     {'T', {6, 4, 9, 10, 7}},
        {'X', {3, 2, 4, 4, 3}},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < suffixes.size(); ++i) {
            const std::string text = std::string(1, row.letter) + suffixes[i] + "0";
            SCOPED_TRACE("score \"" + text + "\"");
            TestScore score(text);
            if (row.ticks[i] == 0) {
                const CompileError error = score.compileError();
                EXPECT_EQ(error.code, CompileErrorCode::TooLong);
                // Raised after the character behind the dots has been read.
                EXPECT_EQ(error.line, 1);
                EXPECT_EQ(error.column, static_cast<std::int32_t>(text.size()));
                continue;
            }
            score.compile();
            testing::expectFrames(score.firstPartFrames(), {{row.ticks[i], {37, 0, 0, 0, 0}}});
        }
    }
}

TEST(SetDuration, SuffixEdges) {
    struct Case {
        std::string text;
        int duration;  // of the one frame; 0: error
        int code = 0;
        std::int32_t column = 0;
    };

    const std::vector<Case> cases{
        // Each dot adds half the previous addition, even after ":".
        {"H:..0", 136},
        {"X...0", 4},
        {"W:..0", 0, 6, 5},
        // ":" must come first: after the dots it is the next token.
        {"Q.:0", 0, 2, 3},
        // The suffix may continue on the next line.
        {"Q\n.0", 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score \"" + c.text + "\"");
        TestScore score(c.text);
        if (c.duration == 0) {
            const CompileError error = score.compileError();
            EXPECT_EQ(errorNumber(error.code), c.code);
            EXPECT_EQ(error.column, c.column);
            continue;
        }
        score.compile();
        testing::expectFrames(score.firstPartFrames(), {{c.duration, {37, 0, 0, 0, 0}}});
    }
}

TEST(SetDuration, LengthLastsUntilTheNextLetter) {
    // The initial length is one tick; a length carries across bars and parts.
    TestScore score("0M Q0M 0P 0");
    score.compile();
    const auto parts = score.parts();
    ASSERT_EQ(parts.size(), 3u);
    testing::expectFrames(parts[1].frames,
                          {{1, {37, 0, 0, 0, 0}}, {48, {37, 0, 0, 0, 0}}, {48, {37, 0, 0, 0, 0}}});
    testing::expectFrames(parts[2].frames, {{48, {37, 0, 0, 0, 0}}});
}

}  // namespace
}  // namespace quintora
