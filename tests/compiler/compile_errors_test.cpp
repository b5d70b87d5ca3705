// Every compile error with the line and column the message prints, and the
// bounds on the voice buffers and the arena.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compile_error.h"
#include "support/test_score.h"

namespace quintora {
namespace {

using testing::TestScore;

struct ErrorCase {
    std::string score;
    int code;  // the number the message prints
    std::int32_t line;
    std::int32_t column;
};

void checkErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        const CompileError error = score.compileError();
        EXPECT_EQ(errorNumber(error.code), c.code);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
    }
}

TEST(CompileErrors, CharactersAndHexDigits) {
    checkErrors({
        {"x", 2, 1, 1},
        {"\n\n=G0", 2, 3, 2},
        {"=6a", 2, 1, 3},
        {"\t", 2, 1, 1},
        {"a", 2, 1, 1},
        {"0 h", 2, 1, 3},
        {"\f0", 2, 1, 1},
        {"$#", 2, 1, 2},
        {"Q.:", 2, 1, 3},
        {"@G", 2, 1, 2},
        {"_G", 2, 1, 2},
        {"-G", 2, 1, 2},
        // A space between a command and its digit.
        {"= 40", 2, 1, 2},
        {"V 2", 2, 1, 2},
        {"Lx", 2, 1, 2},
        {"Ox", 2, 1, 2},
        {"<x", 2, 1, 2},
        {">a", 2, 1, 2},
        {")x", 2, 1, 2},
        {"Ux", 2, 1, 2},
        {"U+x", 2, 1, 3},
        {"Vx", 2, 1, 2},
        {"Zx", 2, 1, 2},
        {"P0G", 2, 1, 3},
        {"RG", 2, 1, 2},
        {"JAS12345678G", 2, 1, 12},
        {"JATx", 2, 1, 4},
    });
}

TEST(CompileErrors, AtTheEndOfTheText) {
    // Column 0, and the number of LFs in the file plus 2 as the line...
    checkErrors({
        {"=6", 2, 2, 0},
        {"0\n=6\n", 2, 4, 0},
        {"=", 2, 2, 0},
        {"P5", 2, 2, 0},
        {"+", 2, 2, 0},
        {"JAR1234", 2, 2, 0},
        {"K8", 3, 2, 0},
        {"W.", 6, 2, 0},
        // ...unless the appended LF was given back and counted again: "U"
        // looks for a sign there and puts the end back.
        {"U", 2, 3, 0},
    });
}

TEST(CompileErrors, ArgumentsOutOfRange) {
    checkErrors({
        {"=01", 3, 1, 3},
        {"=00", 3, 1, 3},
        {"V0", 3, 1, 2},
        {"V6", 3, 1, 2},
        {"VA", 3, 1, 2},
        {"K8#", 3, 1, 3},
        {"KA#", 3, 1, 3},
        {"K3x", 3, 1, 3},
        {"K3 ", 3, 1, 3},
        {"JF", 3, 1, 2},
        {"J S", 3, 1, 2},
        {"JAX", 3, 1, 3},
        {"JA S", 3, 1, 3},
        {"NW", 3, 1, 2},
        {"N ", 3, 1, 2},
        {"Nq", 3, 1, 2},
        {"YF", 3, 1, 2},
        {"Y ", 3, 1, 2},
        {"Ya", 3, 1, 2},
        // A layout digit beyond the ten rows of the table.
        {"ZA", 3, 1, 2},
        {"ZF", 3, 1, 2},
        {"0M Z9 1\nZB", 3, 2, 2},
    });
}

TEST(CompileErrors, PartIds) {
    checkErrors({
        {"P05 0P05", 4, 1, 8},
        {"P05 0 P01 1 P05", 4, 1, 15},
        {"R00", 4, 1, 3},
        {"R05", 4, 1, 3},
        {"P05 0R06", 4, 1, 8},
        {"P05\nR\n06", 4, 3, 2},
    });
}

TEST(CompileErrors, NoteLength) {
    checkErrors({
        {"W.0", 6, 1, 3},
        {"W..0", 6, 1, 4},
        {"W:..0", 6, 1, 5},
        {"0 W.\n0", 6, 2, 1},
    });
}

TEST(CompileErrors, PositionsAfterARepeatJumpedBack) {
    struct Case {
        std::string score;
        ErrorCase expected;
        std::size_t offset;  // the true read position in the text
    };

    const std::vector<Case> cases{
        // The LF inside the group is counted on every pass: the line runs ahead.
        {"(Q\n0)1\nx", {"", 2, 4, 1}, 8},
        // The second pass reads P05 again behind the line start: column -1.
        {"(P05\n)1", {"", 4, 2, -1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        const CompileError error = score.compileError();
        EXPECT_EQ(errorNumber(error.code), c.expected.code);
        EXPECT_EQ(error.line, c.expected.line);
        EXPECT_EQ(error.column, c.expected.column);
        EXPECT_EQ(error.offset, c.offset);
    }
}

TEST(CompileErrors, AVoiceTakesAtMost255EntriesBetweenFlushes) {
    // 255 in one voice fit, in every measure and in every voice.
    std::string full(255, '0');
    TestScore fits(full + "M " + full + "V5" + full);
    fits.compile();
    EXPECT_EQ(fits.firstPartFrames().size(), 510u);

    checkErrors({
        // The 256th note is refused at its degree, whatever follows it.
        {std::string(256, '0'), 7, 1, 256},
        {std::string(256, '0') + " ", 7, 1, 256},
        {std::string(255, '0') + "3#", 7, 1, 256},
        {std::string(255, '0') + "\n1\n2", 7, 2, 1},
        {"V2" + std::string(256, '1') + " ", 7, 1, 258},
        {std::string(255, '0') + "$", 7, 1, 256},
        // A character that starts no note is still error 2 in a full voice.
        {std::string(255, '0') + "x", 2, 1, 256},
        // Through a repeat group: 8 passes of 32 notes in one measure.
        {"(" + std::string(32, '0') + ")7", 7, 1, 33},
    });

    // A note whose articulation needs the 256th place.
    TestScore split(std::string(254, '0') + "Q0'");
    EXPECT_EQ(split.compileError().code, CompileErrorCode::VoiceFull);
}

TEST(CompileErrors, TheArenaHoldsAtMost65536Bytes) {
    // Frames of the first part run from 38 in steps of 6. The frame at 65528
    // is the last one that fits, with its terminator slot behind it.
    auto measures = [](int count) {
        std::string text = "Q\n";
        for (int i = 0; i < count; ++i) {
            text += "0M\n";
        }
        return text;
    };
    TestScore fits(measures(10915));
    fits.compile();
    EXPECT_EQ(fits.firstPartFrames().size(), 10915u);

    // Empty parts take 22 bytes each: a terminator slot and a header slot.
    // The k-th close writes its terminator at 16 + 22k.
    auto emptyParts = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "P\n";
        }
        return text;
    };
    TestScore lastBytes("P\nP\n" + measures(10909));
    lastBytes.compileError();
    EXPECT_EQ(lastBytes.arena().bytes[arenaSize - 6], 48) << "a frame in the last 6 bytes";
    EXPECT_EQ(lastBytes.arena().bytes[arenaSize - 5], 37);

    TestScore parts(emptyParts(2976));
    parts.compile();
    EXPECT_EQ(parts.parts().size(), 2978u);

    checkErrors({
        // The terminator written at the end of the text would not fit.
        {measures(10916), 8, 10919, 0},
        // A frame would pass the end: reported at its bar line.
        {measures(10917), 8, 10918, 2},
        {measures(12000), 8, 10918, 2},
        // After two empty parts the frames stand 4 bytes further on: one
        // fills the last 6 bytes, and only its terminator does not fit.
        {"P\nP\n" + measures(10909), 8, 10914, 0},
        // The 2978th close, at the "P" on line 2978.
        {emptyParts(4000), 8, 2978, 1},
        {emptyParts(2977), 8, 2979, 0},
    });
}

}  // namespace
}  // namespace quintora
