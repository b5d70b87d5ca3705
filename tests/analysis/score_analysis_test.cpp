#include "analysis/score_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile_score.h"
#include "driver/diagnostic.h"

namespace quintora {
namespace {

struct FaultCase {
    std::string text;
    int code;
    std::size_t begin;  // bytes of the editor's text
    std::size_t end;
    std::string hint;  // empty: any
};

TEST(ScoreAnalysisTest, FaultAtItsByteWithCodeAndHint) {
    const std::vector<FaultCase> cases = {
        {"q 0 1 2", 2, 0, 1, "commands are upper case: Q"},
        {"Q 0 2 4 V6", 3, 9, 10, "voices are V1 to V5"},
        {"=6a", 2, 2, 3, "hex digits are upper case: A"},
        {"\n\n=G0", 2, 3, 4, ""},
        {"= C0", 2, 1, 2, "the digits follow their command directly, with no space: =C0"},
        {"Q 0\t1", 2, 3, 4, "a tab is not allowed: indent with spaces"},
        {". 0 1 2", 2, 0, 1, "a length letter comes first: Q. 0 1 2"},
        {"Q.: 0", 2, 2, 3, "\":\" comes before the dots: Q:."},
        {"Q $#", 2, 3, 4, "a rest takes no accidental"},
        {"K8#", 3, 2, 3, "a key is a count 0 to 7 and # or &: K2#"},
        {"K3x", 3, 2, 3, "a key is a count 0 to 7 and # or &: K2#"},
        {"NX", 3, 1, 2, "the tempo unit is NH, NQ, NI, NS or NT"},
        {"=01", 3, 2, 3, "the tempo runs from =02 (fastest) to =FF"},
        {"JAX", 3, 2, 3, ""},
        {"YF", 3, 1, 2, "waveforms are A to E"},
        {"ZA", 3, 1, 2, "voice layouts are Z0 to Z9"},
        {"Q 0 R05", 4, 6, 7, "\"R\" replays a part written before it, by its id"},
        {"P05 Q 0 P05", 4, 10, 11, ""},
        // The two notes a dotted whole note is: W + H, not W + Q.
        {"W. 0", 6, 2, 3,
         "a length is at most 255 ticks: W. is 288 (W + H): write two notes, W 0 H 0 (mark "
         "the first ' to hear them apart), or W:. (224)"},
        {"W:.. 0", 6, 4, 5,
         "a length is at most 255 ticks: W:.. is 272 (W: + H.): write two notes, W: 0 H. 0 "
         "(mark the first ' to hear them apart), or W:. (224)"},
        // A waveform definition a digit short takes the next line's first
        // byte as its last digit: the fault is there, the hint names the
        // definition.
        {"JASF000000F\nQ 0", 2, 12, 13,
         "the waveform definition JASF000000F at line 1, column 1 has 8 digits of its 9: "
         "write all nine, as in JASF0000000F"},
        {"Q 0\n  JBR0001B40\n\nQ 0", 2, 18, 19,
         "the waveform definition JBR0001B40 at line 2, column 3 has 7 digits of its 9: "
         "write all nine, as in JASF0000000F"},
        {"JASF0000000Fx", 2, 12, 13, "commands are upper case: X"},
        // At the end: a point just behind the last byte that is no line break.
        {"=6", 2, 2, 2, ""},
        {"Q 0 V\n\n", 2, 5, 5, "the score ends where \"V\" needs its digits: V2"},
        // CR LF in the editor's text: the range is in its own bytes.
        {"Q 0\r\nQ 1\r\nx", 2, 10, 11, ""},
        // A letter of two and one of four bytes: the range is the whole letter.
        {"Q \xC3\xA9", 2, 2, 4, "a score is written in ASCII; other letters belong in comments"},
        {"/ \xF0\x9D\x84\x9E\nQ \xF0\x9D\x84\x9E", 2, 9, 13, ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScoreAnalysis analysis = analyzeScore(c.text);
        ASSERT_EQ(analysis.diagnostics.size(), 1u);
        const ScoreDiagnostic& found = analysis.diagnostics[0];
        EXPECT_EQ(found.code, c.code);
        EXPECT_EQ(found.range.begin, c.begin);
        EXPECT_EQ(found.range.end, c.end);
        EXPECT_EQ(found.severity, Severity::Error);
        EXPECT_FALSE(found.message.empty());
        if (!c.hint.empty()) {
            EXPECT_EQ(found.hint, c.hint);
        }
    }
}

TEST(ScoreAnalysisTest, ACleanScoreHasNoDiagnostic) {
    for (const char* text :
         {"", "Q 0 2 4 V2 Q -7 M", "/ only a comment\n", "Q 0\x1Ax", "K2# M Q 1 M",
          "P01 Q 0 M R01 =A0 YC P Q 1", "Q (0 2 M )1", "=A0 NI YB Z1 Q 0 M4 / comment"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(analyzeScore(text).diagnostics.empty());
    }
}

// The range starts where the player's diagnostic puts its line and column,
// also after a repeat group jumped back over line breaks.
TEST(ScoreAnalysisTest, AgreesWithThePlayersTruePosition) {
    for (const std::string text :
         {"(Q 0\n1\n2 M)2\nV9", "Q 0 1\n\n  x", "P01 Q 0\nR02", "J", "Q 0\nV"}) {
        SCOPED_TRACE(text);
        std::vector<std::uint8_t> scoreText(text.begin(), text.end());
        scoreText.push_back('\n');
        scoreText.push_back(endMark);
        CompileError error;
        try {
            compileScore(scoreText);
            FAIL() << "compiled";
        } catch (const CompileError& thrown) {
            error = thrown;
        }
        const TextPosition position = textPosition(scoreText, error.offset);
        const ScoreDiagnostic found = analyzeScore(text).diagnostics.at(0);
        std::size_t lineStart = 0;
        std::int64_t line = 1;
        for (std::size_t i = 0; i < found.range.begin; ++i) {
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        EXPECT_EQ(line, position.line);
        EXPECT_EQ(static_cast<std::int64_t>(found.range.begin - lineStart) + 1, position.column);
    }
}

struct WarningCase {
    std::string text;
    int code;
    std::size_t begin;  // bytes of the editor's text
    std::size_t end;
};

// Each trap of the language, with the range its warning covers. A warning
// never stops the score from compiling: the map is there.
TEST(ScoreAnalysisTest, WarnsOfTheTrapsAtTheirTokens) {
    const std::vector<WarningCase> cases = {
        {"Q (0 2 M)1", 1, 8, 10},          // ")1" is the bar's label
        {"Q 0 M(1 2", 1, 5, 7},            // "(1" too
        {"Q 0 M4/comment", 2, 5, 14},      // the comment is a label
        {"Q 0 2 4 V2 -7 M", 3, 11, 13},    // voice 2 goes on with voice 1's length
        {"Q 0 V2 I 1 V3 2 M", 3, 14, 15},  // voice 3 with voice 2's eighth
        {"0 2 4", 4, 0, 1},                // no length at all: one tick
        {"P01 Q 0 2 R01 4 5", 5, 14, 15},  // lost after R
        {"Q 0 2 =A0 4 M", 6, 6, 9},        // the tempo counts for the 0 and 2 too
        {"Q 0 V2 YB 1 M", 6, 7, 9},        // so does a waveform
        {"Q 0 NI", 6, 4, 6},
        {"Q 0 Z1", 6, 4, 6},
        {"K2# Q 1 2 3 M", 7, 0, 3},                    // the key waits for the bar line
        {"_ Q 5' 5% * M", 8, 7, 9},                    // a fixed pitch with "%" is a rest
        {"Q (1(2')13)2", 9, 4, 5},                     // groups do not nest
        {"JASF0000000F JAS0F000000F Q 0", 10, 0, 12},  // the first A is never heard
        {"=A1 Q 0", 11, 0, 3},                         // sounds as =A0
        {"Q 0 M0Q 1", 12, 5, 7},                       // "0Q" is the label
        {"Q 0 M5V2 1", 12, 5, 8},                      // so is "5V2"
        {"=100 Q 0", 13, 0, 4},                        // "=10", then a note
        {"Q 0 0 2", 14, 4, 5},                         // the second 0 is not heard
        {"Q 2 M 2", 14, 6, 7},                         // across a bar line too
        {"Q (0 2 0 M )1", 14, 3, 4},                   // the second pass joins the first
        // CR LF: the range is in the editor's bytes.
        {"Q 0\r\n2 =A0", 6, 7, 10},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScoreAnalysis analysis = analyzeScore(c.text);
        EXPECT_NE(analysis.map, nullptr);
        bool seen = false;
        for (const ScoreDiagnostic& found : analysis.diagnostics) {
            EXPECT_EQ(found.severity, Severity::Warning);
            EXPECT_FALSE(found.message.empty());
            EXPECT_FALSE(found.hint.empty());
            if (found.code == c.code) {
                EXPECT_FALSE(seen) << "twice";
                seen = true;
                EXPECT_EQ(found.range.begin, c.begin);
                EXPECT_EQ(found.range.end, c.end);
            }
        }
        EXPECT_TRUE(seen) << "no W" << c.code;
    }
}

struct WordingCase {
    std::string text;
    std::string message;  // the cause
    std::string hint;     // the fix
};

// The warnings that name a cause the writer did not see, each with its fix.
TEST(ScoreAnalysisTest, WarningsSayTheCauseThenTheFix) {
    const std::string joined =
        "this note is the same as the one before it and sounds as one "
        "with it: no new note is heard here";
    const std::string apart =
        "to hear two notes, detach the first (0' 0) or rest between "
        "them; to hold one, write a single longer note";
    const std::string w3 =
        "this voice's first note has no length letter of its own: it goes "
        "on with the length the voice before it ended with";
    const std::vector<WordingCase> cases = {
        {"Q 0 M0Q 1", "the bar label is \"0Q\"", "put a space after M0 to set the length Q"},
        {"Q 0 M12K2# 1", "the bar label is \"12K2#\"",
         "put a space after M12 to write the command K"},
        {"=100 Q 0",
         "\"=\" takes two hex digits, not beats a minute: this is =10 (1148 beats a minute) "
         "and then a note 0",
         "for 100 beats a minute write =A6 (100)"},
        {"=120 Q 0",
         "\"=\" takes two hex digits, not beats a minute: this is =12 (984 beats a minute) "
         "and then a note 0",
         "for 120 beats a minute write =88 (121)"},
        {"I 5 5", joined, apart},
        // The length in effect, and the voice it is missing from.
        {"Q 0 V2 I. 1 V3 2 M", w3, "start every voice of a measure with a length letter: V3 I."},
        {"H 0 V4 2 M", w3, "start every voice of a measure with a length letter: V4 H"},
    };
    for (const WordingCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScoreAnalysis analysis = analyzeScore(c.text);
        ASSERT_FALSE(analysis.diagnostics.empty());
        EXPECT_EQ(analysis.diagnostics[0].message, c.message);
        EXPECT_EQ(analysis.diagnostics[0].hint, c.hint);
    }
}

// What looks like those traps but is what the writer meant: a label of
// words or a bar number, a tempo of two digits, a note held over a bar line
// or past 255 ticks, notes that are heard apart, a note a repeat comes back to.
TEST(ScoreAnalysisTest, NoWarningWhereTheWriterMeantIt) {
    for (const char* text : {"Q 0 M12 1", "Q 0 M12a 1", "Q 0 MCoda 1", "Q 0 M_B 1", "=90 Q 0",
                             "=A0 Q 0 M", "H 0 M H 0", "H. 0 M H 0", "W 0 W 0", "Q 0' 0", "Q 0 $ 0",
                             "Q 0 I 0", "Q 0 V2 Q 0 M", "(Q 0 M )1", "Q 0 M 2"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(analyzeScore(text).diagnostics.empty());
    }
}

// A repeat group reads its text on every pass; a trap in it is told once.
TEST(ScoreAnalysisTest, AWarningInARepeatGroupIsToldOnce) {
    const ScoreAnalysis analysis = analyzeScore("Q (0 =A0 2 M )3");
    ASSERT_EQ(analysis.diagnostics.size(), 1u);
    EXPECT_EQ(analysis.diagnostics[0].code, 6);
}

// With a bound on the warnings kept: the first ones found, then how many
// more there are and where the first of those is, each counted once however
// often a repeat group reads it.
TEST(ScoreAnalysisTest, WarningsPastTheBoundAreCountedNotKept) {
    const std::vector<std::string> texts = {
        "=A1\n=A1\n=A1\n=A1\n=A1\n",
        "=A1\r\n=A1\r\n=A1\r\n=A1",
        "Q (0 =A1 2 =A1 4 =A1 M )3 =A1",
        "=A1 Q (0 =A1 2 =A1 M )3 (0 =A1 M )2",
    };
    for (const std::string& text : texts) {
        const ScoreAnalysis all = analyzeScore(text);
        ASSERT_GE(all.diagnostics.size(), 4u);
        EXPECT_EQ(all.warningsLeftOut, 0u);
        for (const std::size_t bound : {std::size_t{0}, std::size_t{1}, std::size_t{3},
                                        all.diagnostics.size(), all.diagnostics.size() + 1}) {
            SCOPED_TRACE(text + " kept " + std::to_string(bound));
            const ScoreAnalysis bounded = analyzeScore(text, bound);
            const std::size_t kept = std::min(bound, all.diagnostics.size());
            ASSERT_EQ(bounded.diagnostics.size(), kept);
            for (std::size_t i = 0; i < kept; ++i) {
                EXPECT_EQ(bounded.diagnostics[i].code, all.diagnostics[i].code);
                EXPECT_EQ(bounded.diagnostics[i].range.begin, all.diagnostics[i].range.begin);
            }
            EXPECT_EQ(bounded.warningsLeftOut, all.diagnostics.size() - kept);
            if (kept < all.diagnostics.size()) {
                EXPECT_EQ(bounded.firstLeftOut.begin, all.diagnostics[kept].range.begin);
                EXPECT_EQ(bounded.firstLeftOut.end, all.diagnostics[kept].range.end);
            }
        }
    }
}

TEST(ScoreAnalysisTest, OriginalOffsetUndoesTheConversion) {
    const std::string text =
        "A\r\nB\rC\r\n\r\nD\x1A"
        "E";
    // Converted: "A\nB\rC\n\nD"
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 0}, {1, 1}, {2, 3}, {4, 5}, {5, 6}, {6, 8}, {7, 10}, {8, 11}, {9, 11}};
    for (const auto& [converted, original] : cases) {
        SCOPED_TRACE(converted);
        EXPECT_EQ(originalOffset(text, converted), original);
    }
}

}  // namespace
}  // namespace quintora
