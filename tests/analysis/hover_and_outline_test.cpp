#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/hover_text.h"
#include "analysis/score_analysis.h"
#include "analysis/score_navigation.h"
#include "analysis/score_outline.h"
#include "analysis/score_time.h"

namespace quintora {
namespace {

// Tempo C0: a quarter note (48 ticks) lasts 7680 words, 697 ms.
const std::string score =
    "=C0 Q 0 2& V2 -7 M1\r\n"  // part 1, without a "P"
    "P01 I 4 4 M2\r\n"
    "R01\r\n";

std::size_t at(const std::string& text, const std::string& what) {
    return text.find(what);
}

TEST(HoverTest, OnANote) {
    const ScoreAnalysis analysis = analyzeScore(score);
    ASSERT_TRUE(analysis.map);

    struct Case {
        std::size_t offset;
        std::size_t begin;
        std::size_t end;
        std::vector<std::string> says;
    };

    const std::vector<Case> cases = {
        {at(score, "0 2&"),
         6,
         7,
         {"**C4**", "semitone 37 of 72", "261.6 Hz", "quarter (48 ticks), 697 ms", "voice 1",
          "measure 1 (bar label `1`)", "heard at 0:00.0 in part 1"}},
        // Any byte of the token; the flat as written.
        {at(score, "&"), 8, 10, {"**E\u266D4**", "semitone 40", "311.1 Hz", "voice 1"}},
        {at(score, "-7"), 14, 16, {"**C3**", "semitone 25", "voice 2", "measure 1"}},
        // In a part replayed: heard twice, the second time in the replay.
        {at(score, "4 4") + 2,
         29,
         30,
         {"**G4**", "eighth (24 ticks), 348 ms", "measure 2 (bar label `2`)",
          "heard at 0:01.7 in part 2, and 1 more time (replayed: measure 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const std::optional<HoverText> hover = hoverAt(analysis, score, c.offset);
        ASSERT_TRUE(hover);
        EXPECT_EQ(hover->range.begin, c.begin);
        EXPECT_EQ(hover->range.end, c.end);
        for (const std::string& said : c.says) {
            EXPECT_NE(hover->markdown.find(said), std::string::npos) << said << " in\n"
                                                                     << hover->markdown;
        }
    }
}

TEST(HoverTest, OnAReferenceAndElsewhere) {
    const ScoreAnalysis analysis = analyzeScore(score);
    const std::optional<HoverText> hover = hoverAt(analysis, score, at(score, "R01") + 1);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->range.begin, at(score, "R01"));
    EXPECT_EQ(hover->range.end, at(score, "R01") + 3);
    for (const std::string said :
         {"**R01** replays part 01", "part 01: 0:01.4 to 0:02.1, 0.7 s, 48 ticks",
          "this replay (part 3): 0:02.1 to 0:02.8, 0.7 s"}) {
        EXPECT_NE(hover->markdown.find(said), std::string::npos) << said << " in\n"
                                                                 << hover->markdown;
    }
    // Between tokens and past the end there is nothing to tell.
    for (const std::size_t nowhere : {at(score, " Q"), at(score, "\r\n"), score.size() + 5}) {
        EXPECT_FALSE(hoverAt(analysis, score, nowhere)) << nowhere;
    }
    // A score with a fault has no map, and so no hover.
    EXPECT_FALSE(hoverAt(analyzeScore("Q 0 V6"), "Q 0 V6", 2));
}

TEST(OutlineTest, PartsWithTheirLabelsAndTimes) {
    const std::string text = "=C0 (Q 0 M1 )1 M\r\nP01 I 4 4 M2\r\nR01\r\n";
    const std::vector<OutlineEntry> outline = scoreOutline(analyzeScore(text), text);
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[0].name, "part 1");
    EXPECT_EQ(outline[0].detail, "0:00.0 to 0:01.4, 1.4 s");
    ASSERT_EQ(outline[0].children.size(), 1u);
    // Read twice by the repeat group: one entry, both measures and times.
    EXPECT_EQ(outline[0].children[0].name, "M1");
    EXPECT_EQ(outline[0].children[0].detail, "measure 1 at 0:00.0, 2 at 0:00.7");
    EXPECT_EQ(outline[0].children[0].range.begin, text.find("1 )"));
    EXPECT_EQ(outline[1].name, "P01");
    EXPECT_EQ(outline[1].selection.begin, text.find("P01"));
    EXPECT_EQ(outline[1].selection.end, text.find("P01") + 3);
    EXPECT_EQ(outline[1].children.at(0).name, "M2");
    EXPECT_EQ(outline[2].name, "R01 (replays part 2)");
    EXPECT_EQ(outline[2].detail, "0:02.1 to 0:02.8, 0.7 s");
    EXPECT_TRUE(scoreOutline(analyzeScore("Q 0 V6"), "Q 0 V6").empty());
}

// A hover and the outline number a measure as --from does, in playing order
// (replays and repeat passes count again), with its written number beside it
// where the two differ.
TEST(HoverTest, MeasuresInPlayingOrderWithTheWrittenOne) {
    struct Case {
        std::string text;
        std::string on;  // the token the pointer rests on
        std::vector<std::string> says;
        std::string saysNot;
    };

    const std::string replays = "P01 Q 0 M\nP02 Q 2 M\nR01\nR02\nP Q 4 M\n";
    const std::vector<Case> cases = {
        {replays, "4 M", {"; measure 5 (written measure 3)\n", "in part 5"}, "measure 3\n"},
        {replays, "0 M", {"; measure 1\n", "and 1 more time (replayed: measure 3)"}, "written"},
        {replays, "2 M", {"; measure 2\n", "(replayed: measure 4)"}, "written"},
        // A repeat group compiles its measures again on each pass.
        {"(Q 0 M Q 2 MB )1 Q 4 M", "4 M", {"; measure 5 (written measure 3)\n"}, ""},
        {"(Q 0 M Q 2 MB )1 Q 4 M", "2 MB", {"; measure 2 (bar label `B`)\n"}, "written"},
        {"Q 0 M Q 2 MB P01 Q 4 MC R01 Q 5 M",
         "4 MC",
         {"; measure 3 (bar label `C`)\n", "(replayed: measure 4)"},
         "written"},
        {"Q 0 M Q 2 MB P01 Q 4 MC R01 P Q 5 M", "5 M", {"; measure 5 (written measure 4)\n"}, ""},
        {"P01 Q 0 M R01 R01 R01 R01 R01 R01",
         "0 M",
         {"and 6 more times (replayed: measures 2, 3, 4, 5, 6, ...)"},
         ""},
        // Written after a replay: no part plays it.
        {"P01 Q 0 2 R01 4 5", "4 5", {"; written measure 2, never heard"}, "heard at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + c.on);
        const std::optional<HoverText> hover =
            hoverAt(analyzeScore(c.text), c.text, at(c.text, c.on));
        ASSERT_TRUE(hover);
        for (const std::string& said : c.says) {
            EXPECT_NE(hover->markdown.find(said), std::string::npos) << said << " in\n"
                                                                     << hover->markdown;
        }
        if (!c.saysNot.empty()) {
            EXPECT_EQ(hover->markdown.find(c.saysNot), std::string::npos) << hover->markdown;
        }
    }
}

TEST(OutlineTest, LabelsNameTheirMeasureInPlayingOrder) {
    const std::string text = "P01 Q 0 MA\nP02 Q 2 MB\nR01\nR02\nP (Q 4 MC )1 Q 5 MD R01 Q 7 ME\n";
    const std::vector<OutlineEntry> outline = scoreOutline(analyzeScore(text), text);
    ASSERT_EQ(outline.size(), 6u);
    ASSERT_EQ(outline[4].children.size(), 2u);
    EXPECT_EQ(outline[0].children.at(0).detail, "measure 1 at 0:00.0");
    EXPECT_EQ(outline[4].children[0].name, "MC");
    EXPECT_EQ(outline[4].children[0].detail,
              "measure 5 (written measure 3) at 0:02.8, 6 at 0:03.5");
    EXPECT_EQ(outline[4].children[1].detail, "measure 7 (written measure 4) at 0:04.2");
    ASSERT_EQ(outline[5].children.size(), 1u);
    EXPECT_EQ(outline[5].children[0].name, "ME");
    EXPECT_EQ(outline[5].children[0].detail, "written measure 5, never heard");
}

// Every time of a song of an hour or more shows its hours; a span's start,
// end and length agree.
TEST(ScoreTimeTest, OneClockWithHoursAndSpansThatAgree) {
    std::string text = "=FE P01 W 0 MA\n";
    for (int i = 0; i < 1000; ++i) {
        text += "R01 ";
    }
    text += "\nP Q 2 MB\n";
    const ScoreAnalysis analysis = analyzeScore(text);
    // 1001 whole notes of 40704 words: measure 1002 starts at 3695.66 s.
    const std::optional<HoverText> hover = hoverAt(analysis, text, at(text, "2 MB"));
    ASSERT_TRUE(hover);
    EXPECT_NE(hover->markdown.find("measure 1002 (written measure 2, bar label `B`)"),
              std::string::npos)
        << hover->markdown;
    EXPECT_NE(hover->markdown.find("heard at 1:01:35.7 in part 1002"), std::string::npos)
        << hover->markdown;
    const std::vector<OutlineEntry> outline = scoreOutline(analysis, text);
    ASSERT_EQ(outline.size(), 1003u);  // "=FE" is a part of its own, a silent one
    EXPECT_EQ(outline[0].detail, "silent");
    EXPECT_EQ(outline[1].detail, "0:00:00.0 to 0:00:03.7, 3.7 s");
    EXPECT_EQ(outline[1002].children.at(0).detail, "measure 1002 (written measure 2) at 1:01:35.7");

    struct Span {
        std::uint64_t start;
        std::uint64_t words;
        std::uint64_t song;
        std::string text;
    };

    const std::vector<Span> spans = {
        {0, 7680, 7680, "0:00.0 to 0:00.7, 0.7 s"},    // 0.697 s
        {441, 7056, 7680, "0:00.0 to 0:00.7, 0.7 s"},  // 0.04 s to 0.68 s: the length as shown
        {11025 * 60 - 552, 551, 11025 * 60, "0:59.9 to 1:00.0, 0.1 s"},
        {std::uint64_t{11025} * 568977, 3308, std::uint64_t{11025} * 568978,
         "158:02:57.0 to 158:02:57.3, 0.3 s"},
    };
    for (const Span& span : spans) {
        EXPECT_EQ(spanTime(span.start, span.words, span.song), span.text);
    }
}

TEST(ScoreTimeTest, LengthNames) {
    const std::vector<std::pair<int, std::string>> cases = {
        {192, "whole (192 ticks)"},
        {72, "dotted quarter (72 ticks)"},
        {84, "double-dotted quarter (84 ticks)"},
        {32, "quarter triplet (32 ticks)"},
        {3, "sixty-fourth (3 ticks)"},
        {47, "47 ticks"},
    };
    for (const auto& [ticks, name] : cases) {
        EXPECT_EQ(lengthName(static_cast<std::uint64_t>(ticks)), name);
    }
}

// The names of pitches, from the table the page's piano roll is held to as well.
TEST(NoteNameTest, TheTableThePageSharesHolds) {
    std::ifstream table(std::string(QUINTORA_SOURCE_DIR) + "/tests/support/note_names.txt");
    ASSERT_TRUE(table);
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        int pitch = 0;
        std::string sign;
        std::string name;
        fields >> pitch >> sign >> name;
        std::string rest;
        if (std::getline(fields, rest)) {
            name += rest;  // "fixed 4"
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(noteName(static_cast<std::uint8_t>(pitch), sign == "-" ? 0 : sign[0]), name);
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

// A note is spelled as its token writes it, else as the key signature in
// force there (from the bar line after it) spells its black keys.
TEST(NoteNameTest, NotesAreSpelledAgainstTheirKey) {
    struct Case {
        std::string text;
        std::vector<std::string> names;  // of the notes, in text order
    };

    const std::vector<Case> cases = {
        {"Q 6& 2# 5# M", {"B\u266D4", "F4", "A\u266F4"}},
        {"Q 8# M", {"D\u266F5"}},
        {"K1& M Q 6 3 M", {"B\u266D4", "F4"}},    // F major
        {"K1& Q 0 M Q 6 M", {"C4", "B\u266D4"}},  // in force from the bar line on
        {"K2# M Q 3 0 6& M", {"F\u266F4", "C\u266F4", "B\u266D4"}},
        {"K3& M Q 2 M K0# M Q 2# M", {"E\u266D4", "F4"}},
        {"K0# M Q 3# 3 M", {"F\u266F4", "F\u266F4/G\u266D4"}},  // a carried sharp: no key says
        {"_ I 4' $ F' $ M", {"fixed 4", "fixed F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScoreAnalysis analysis = analyzeScore(c.text);
        ASSERT_TRUE(analysis.map);
        std::vector<std::string> labels;
        for (const NoteLabel& label : noteLabels(analysis, c.text, 0, c.text.size())) {
            labels.push_back(label.name);
        }
        EXPECT_EQ(labels, c.names);
        // The hover names the note the same way.
        std::size_t note = 0;
        for (const NoteLabel& label : noteLabels(analysis, c.text, 0, c.text.size())) {
            const std::optional<HoverText> hover = hoverAt(analysis, c.text, label.at - 1);
            ASSERT_TRUE(hover);
            EXPECT_EQ(hover->markdown.rfind("**" + c.names[note++] + "**", 0), 0u)
                << hover->markdown;
        }
    }
}

}  // namespace
}  // namespace quintora

namespace quintora {
namespace {

struct CommandCase {
    std::string text;
    std::size_t offset;  // where the pointer rests
    std::size_t begin;   // the command and its argument
    std::size_t end;
    std::string says;  // a part of the hover text
};

// A command explains what it does with its argument, over its whole token
// (a line break inside it included).
TEST(HoverTest, ACommandSaysWhatItDoesWithItsArgument) {
    const std::vector<CommandCase> cases = {
        {"=A0 Q 0", 1, 0, 3, "**=A0**: tempo A0: 103 beats a minute"},
        {"=C0 Q 0", 0, 0, 3, "86 beats a minute"},
        {"Q 0 V2 Q 1", 5, 4, 6, "**V2**: voice 2"},
        {"K3# M Q 0", 2, 0, 3, "A major / F# minor, F# C# G#"},
        {"K2& M Q 0", 0, 0, 3, "B& major / G minor, B& E&"},
        {"JASF0000000F Q 0", 3, 0, 12, "harmonics 1 to 8 of strengths F0000000, level F"},
        {"JER0001B4008 Q 0", 0, 0, 12, "noise, seed 0001, taps B400, level 8"},
        {"YC Q 0", 1, 0, 2, "waveform C for the current voice"},
        {"Z3 Q 0", 0, 0, 2, "voice layout 3"},
        {"<5 Q 0", 0, 0, 2, "down by 5 semitones"},
        {">7 Q 0", 1, 0, 2, "up by 7 semitones"},
        {"Q 0 U+2 1", 5, 4, 7, "up by 2 scale steps"},
        {"Q 0 U3 1", 4, 4, 6, "down by 3 scale steps"},
        {"P01 Q 0", 1, 0, 3, "**P01**: starts part 01"},
        {"Q. 0", 0, 0, 2, "dotted quarter note, 72 ticks"},
        {"I: 0", 0, 0, 2, "eighth triplet note, 16 ticks"},
        {"NI Q 0", 0, 0, 2, "the beat is a eighth note"},
        {"Q (0 M )2", 8, 7, 9, "plays 3 times in all"},
        {"Q 0 M12 1", 5, 4, 7, "bar line with the label `12`"},
        {"Q 0 $ 1", 4, 4, 5, "a rest"},
        {"=\nA0 Q 0", 0, 0, 4, "**=A0**"},  // the argument on the next line
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScoreAnalysis analysis = analyzeScore(c.text);
        const std::optional<HoverText> hover = hoverAt(analysis, c.text, c.offset);
        ASSERT_TRUE(hover.has_value());
        EXPECT_EQ(hover->range.begin, c.begin);
        EXPECT_EQ(hover->range.end, c.end);
        EXPECT_NE(hover->markdown.find(c.says), std::string::npos) << hover->markdown;
    }
}

}  // namespace
}  // namespace quintora
