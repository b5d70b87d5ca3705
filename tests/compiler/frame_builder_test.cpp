// The frame builder: merging the five voices into frames, pitch indices with
// the scale, accidentals, transpositions and their folding, and the layout.
#include "compiler/frame_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_score.h"

namespace quintora {
namespace {

using testing::ExpectedFrame;
using testing::TestScore;

struct Entry {
    std::uint8_t duration;
    NoteCode code;
};

void fillVoice(Compilation& c, int voice, const std::vector<Entry>& entries) {
    VoiceBuffer& buffer = c.voices[voice];
    for (const Entry& entry : entries) {
        buffer.entries[buffer.cursor++] = NoteEntry{entry.duration, entry.code};
    }
}

// Codes of the degrees 0 to 4 counted upward: pitches 37, 39, 41, 42, 44.
constexpr NoteCode deg0 = 0x80, deg1 = 0x01, deg2 = 0x02, deg3 = 0x03, deg4 = 0x04;

TEST(BuildFrames, MergesTheVoicesOnOneTimeLine) {
    struct Case {
        std::string name;
        std::vector<std::vector<Entry>> voices;
        std::vector<ExpectedFrame> frames;
    };

    const std::vector<Case> cases{
        {"only voice 0: the others rest", {{{48, deg0}}}, {{48, {37, 0, 0, 0, 0}}}},
        {"two quarters against a half",
         {{{48, deg0}, {48, deg1}}, {{96, deg2}}},
         {{48, {37, 41, 0, 0, 0}}, {48, {39, 41, 0, 0, 0}}}},
        {"48 24 24 against 24 72",
         {{{48, deg0}, {24, deg1}, {24, deg2}}, {{24, deg3}, {72, deg4}}},
         {{24, {37, 42, 0, 0, 0}},
          {24, {37, 44, 0, 0, 0}},
          {24, {39, 44, 0, 0, 0}},
          {24, {41, 44, 0, 0, 0}}}},
        {"a voice that ends early rests",
         {{{10, deg0}}, {}, {{30, deg1}}},
         {{10, {37, 0, 39, 0, 0}}, {20, {0, 0, 39, 0, 0}}}},
        {"all five voices, one rest entry",
         {{{5, deg0}}, {{5, restCode}}, {{5, deg2}}, {{5, deg3}}, {{5, deg4}}},
         {{5, {37, 0, 41, 42, 44}}}},
        {"longest entries", {{{254, deg0}}, {{254, deg1}}}, {{254, {37, 39, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScore score("");
        Compilation& compilation = score.compilation();
        for (std::size_t v = 0; v < c.voices.size(); ++v) {
            fillVoice(compilation, static_cast<int>(v), c.voices[v]);
        }
        const std::uint32_t start = compilation.arena.writeCursor;
        buildFrames(compilation);
        EXPECT_EQ(compilation.arena.writeCursor, start + 6 * c.frames.size());
        testing::expectFrames(testing::frameList(compilation.arena, start), c.frames);
        for (int v = 0; v < voiceCount; ++v) {
            EXPECT_EQ(compilation.voices[v].cursor, 0) << "voice " << v << " emptied";
        }
    }
}

TEST(BuildFrames, EmptyBuffersWriteNothingAndSelectVoiceOne) {
    TestScore score("");
    Compilation& compilation = score.compilation();
    compilation.state.currentVoice = 3;
    buildFrames(compilation);
    EXPECT_EQ(compilation.arena.writeCursor, 38u);
    EXPECT_EQ(compilation.state.currentVoice, 0);
    // A second flush after a full one writes nothing either.
    fillVoice(compilation, 2, {{7, deg0}});
    buildFrames(compilation);
    buildFrames(compilation);
    EXPECT_EQ(compilation.arena.writeCursor, 44u);
}

// The pitch of the one note of a score, in slot 0 of the frame it makes
// (or, for several frames, slot 0 of each).
struct PitchCase {
    std::string score;
    std::vector<int> pitches;
};

void checkPitches(const std::vector<PitchCase>& cases) {
    for (const PitchCase& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        score.compile();
        const std::vector<Frame> frames = score.firstPartFrames();
        ASSERT_EQ(frames.size(), c.pitches.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].pitch[0], c.pitches[i]) << "frame " << i;
        }
    }
}

TEST(BuildFrames, PitchFromScaleAndAccidentalClass) {
    checkPitches({
        {"0", {37}},
        {"G", {65}},  // degree 16: scale index 37
        {"7", {49}},
        {"-7", {25}},
        {"1", {39}},
        {"3", {42}},
        {"3#", {43}},
        {"3##", {44}},
        {"3&", {41}},
        {"3&&", {40}},
        {"3%", {42}},
        {"$", {0}},
        {"_0", {73}},
        {"_F", {88}},
        // Fixed pitches ignore every transposition.
        {"_>FU+7F", {88}},
        {"_<FUFF", {88}},
    });
}

TEST(BuildFrames, TranspositionsInForceAtTheFlush) {
    checkPitches({
        {">2 0", {39}},
        {"<1 0", {36}},
        {"<3>2 0", {39}},  // set, not added
        {"0>2M", {39}},    // written after the note, before the bar
        {"0>2M 0", {39, 39}},
        {"U+7 0", {49}},
        {"U7 0", {25}},  // no sign: downward
        {"U-7 0", {25}},
        {"U3 0", {32}},
        {"V2U+7 V1 0", {37}},  // per voice: voice 2's shift leaves voice 1 alone
    });
}

TEST(BuildFrames, FoldsScaleIndexAndPitchIntoRange) {
    checkPitches({
        // Scale index below 0: whole octaves up to 0..6.
        {"UF-F", {10}},  // -9 -> 5
        {"UF-7", {12}},  // -1 -> 6
        {"UF-D", {1}},   // -7 -> 0
        {"UF-E", {12}},  // -8 -> 6
        // Scale index 42 or more: whole octaves down to 35..41.
        {"U+5G", {61}},  // 42 -> 35
        {"U+BG", {60}},  // 48 -> 41 (72, then folded)
        {"U+CG", {61}},  // 49 -> 35
        {"U+FG", {66}},  // 52 -> 38
        // The top of the scale: 72 is folded, 71 is kept.
        {"U+4G", {60}},
        {"U+4G&", {71}},
        {">CU+4G", {60}},    // 84
        {">FU+4G##", {65}},  // 89
        // Pitch 0 or below: whole octaves up to 1..12.
        {"UF-D<1", {12}},    // 0
        {"UF-D<2", {11}},    // -1
        {"UF-D&&<B", {12}},  // -12
        {"UF-D&&<F", {8}},   // -16
    });
}

TEST(BuildFrames, AccidentalsLastUntilTheBar) {
    checkPitches({
        // The key applies only from the next bar on.
        {"K1#3M 3", {42, 43}},
        {"3#M 3", {43, 42}},
        // An accidental holds for its step in every octave.
        {"3#-4", {43, 31}},
        {"3#3%3", {43, 42, 42}},
        // Option bit 1 keeps them over one bar line only.
        {"O2 3#M 3M 3", {43, 43, 42}},
        {"K1#O2 3%M 3M 3", {42, 42, 43}},
    });
}

TEST(BuildFrames, AccidentalsSurviveAPartBoundary) {
    TestScore score("3#P 3");
    score.compile();
    const auto parts = score.parts();
    ASSERT_EQ(parts.size(), 3u);
    testing::expectFrames(parts[2].frames, {{1, {43, 0, 0, 0, 0}}});
}

TEST(BuildFrames, AccidentalsSharedOrPerVoice) {
    struct Case {
        std::string score;
        std::vector<ExpectedFrame> frames;
    };

    const std::vector<Case> cases{
        // Shared row: voice 1's sharp already applies to voice 2 in its frame
        // (and in every octave).
        {"3#V2 3M", {{1, {43, 43, 0, 0, 0}}}},
        {"3#V2 -4M", {{1, {43, 31, 0, 0, 0}}}},
        // ...but not back to voice 1, which is computed first.
        {"3V2 3#M", {{1, {42, 43, 0, 0, 0}}}},
        // A held note changes pitch in the first frame after another voice's
        // sharp on its step was stored.
        {"H3V2I1 3#M", {{24, {42, 39, 0, 0, 0}}, {24, {42, 43, 0, 0, 0}}, {48, {43, 0, 0, 0, 0}}}},
        // Option bit 0: each voice keeps its own row.
        {"O1 3#V2 3M", {{1, {43, 42, 0, 0, 0}}}},
        {"O1 H3V2I1 3#M",
         {{24, {42, 39, 0, 0, 0}}, {24, {42, 43, 0, 0, 0}}, {48, {42, 0, 0, 0, 0}}}},
        {"O1 3#V2 3#M 3V2 3", {{1, {43, 43, 0, 0, 0}}, {1, {42, 42, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        score.compile();
        testing::expectFrames(score.firstPartFrames(), c.frames);
    }
}

TEST(BuildFrames, VoicesGoToTheSlotsOfTheLayoutAtTheFlush) {
    struct Case {
        std::string score;
        std::array<int, 5> pitch;
    };

    const std::vector<Case> cases{
        {"0V2 1V3 2V4 3V5 4", {37, 39, 41, 42, 44}},
        {"Z1 0V2 1V3 2V4 3V5 4", {37, 41, 39, 42, 44}},
        {"Z2 0V2 1V3 2V4 3V5 4", {39, 41, 37, 42, 44}},
        {"Z5 0V2 1V3 2V4 3V5 4", {41, 42, 37, 39, 44}},
        {"Z9 0V2 1V3 2V4 3V5 4", {42, 44, 37, 39, 41}},
        {"Z9 0V2 1", {0, 0, 37, 39, 0}},
        {"0V2 1Z9M", {0, 0, 37, 39, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        score.compile();
        testing::expectFrames(score.firstPartFrames(), {{1, c.pitch}});
    }
}

}  // namespace
}  // namespace quintora
