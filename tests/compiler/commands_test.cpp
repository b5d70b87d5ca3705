// What each command does to the compiler state and to the frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/compile_score.h"
#include "support/test_score.h"

namespace quintora {
namespace {

using testing::ExpectedFrame;
using testing::TestScore;

// Frames of the first part for a score, slot by slot.
struct FramesCase {
    std::string score;
    std::vector<ExpectedFrame> frames;
};

void checkFrames(const std::vector<FramesCase>& cases) {
    for (const FramesCase& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        score.compile();
        testing::expectFrames(score.firstPartFrames(), c.frames);
    }
}

constexpr std::array<int, 5> c4{37, 0, 0, 0, 0};

TEST(Commands, SpacesCarriageReturnsAndComments) {
    checkFrames({
        {"\r 0\r", {{1, c4}}},
        {"/ x h (1 $ 5\n0", {{1, c4}}},
        {"0/ a comment up to the end", {{1, c4}}},
        {"0 /\n/\n0", {{1, c4}, {1, c4}}},
    });
}

TEST(Commands, NoteModes) {
    checkFrames({
        {"@5", {{1, {29, 0, 0, 0, 0}}}},
        {"_5", {{1, {78, 0, 0, 0, 0}}}},
        {"@_*5", {{1, {46, 0, 0, 0, 0}}}},
        {"@5+5-5", {{1, {29, 0, 0, 0, 0}}, {1, {46, 0, 0, 0, 0}}, {1, {29, 0, 0, 0, 0}}}},
    });
}

TEST(Commands, MeasureBarSkipsItsLabelAndSelectsVoiceOne) {
    checkFrames({
        {"M12 0", {{1, c4}}},
        {"M12\n0", {{1, c4}}},
        // A note directly behind "M" is taken for a label and lost.
        {"0M5", {{1, c4}}},
        {"0M5 1", {{1, c4}, {1, {39, 0, 0, 0, 0}}}},
        {"M(0)3$", {}},
        {"V3 0M 1", {{1, {0, 0, 37, 0, 0}}, {1, {39, 0, 0, 0, 0}}}},
    });
}

TEST(Commands, RepeatGroups) {
    checkFrames({
        {"(0)0", {{1, c4}}},
        {"(0)2", {{1, c4}, {1, c4}, {1, c4}}},
        {"(0\n)1", {{1, c4}, {1, c4}}},
        // ")" with no "(" reads its digit and does nothing.
        {")5 0", {{1, c4}}},
        {"(0)1)5", {{1, c4}, {1, c4}}},
        // An open group is dropped at the end.
        {"(0", {{1, c4}}},
        // One level only: the inner group repeats, the outer ")" does nothing.
        {"(1(2)13)2",
         {{1, {39, 0, 0, 0, 0}},
          {1, {41, 0, 0, 0, 0}},
          {1, {41, 0, 0, 0, 0}},
          {1, {42, 0, 0, 0, 0}}}},
        // The state carries from pass to pass.
        {"(1V2 2)1", {{1, {39, 41, 0, 0, 0}}, {1, {0, 39, 0, 0, 0}}, {1, {0, 41, 0, 0, 0}}}},
    });
    TestScore sixteen("(0)F");
    sixteen.compile();
    EXPECT_EQ(sixteen.firstPartFrames().size(), 16u);
    EXPECT_EQ(sixteen.state().repeatCount, 0);
}

TEST(Commands, VoiceSelectionAndArgumentsOnTheNextLine) {
    checkFrames({
        {"V5 0", {{1, {0, 0, 0, 0, 37}}}},
        {"V\n2 0", {{1, {0, 37, 0, 0, 0}}}},
        {"L5 0", {{1, c4}}},
        {"LF0", {{1, c4}}},
    });
}

// The state a score leaves behind.
struct StateCase {
    std::string score;
    std::function<void(const CompilerState&)> check;
};

void checkStates(const std::vector<StateCase>& cases) {
    for (const StateCase& c : cases) {
        SCOPED_TRACE("score \"" + c.score + "\"");
        TestScore score(c.score);
        score.compile();
        c.check(score.state());
    }
}

TEST(Commands, TempoAndTempoUnit) {
    auto tempo = [](int value) {
        return [value](const CompilerState& s) { EXPECT_EQ(s.tempo, value); };
    };
    auto unit = [](int value) {
        return [value](const CompilerState& s) { EXPECT_EQ(s.tempoUnit, value); };
    };
    checkStates({
        {"", tempo(96)},
        {"=02", tempo(1)},
        {"=03", tempo(1)},
        {"=FF", tempo(127)},
        {"=C0", tempo(96)},
        {"=\n40", tempo(32)},
        {"", unit(2)},
        {"NH", unit(1)},
        {"NQ", unit(2)},
        {"NI", unit(4)},
        {"NS", unit(8)},
        {"NT", unit(16)},
    });
}

TEST(Commands, Options) {
    auto flags = [](int value) {
        return [value](const CompilerState& s) { EXPECT_EQ(s.optionFlags, value); };
    };
    checkStates({
        {"O1 O2", flags(3)},
        {"O1O2O0", flags(0)},
        {"O4", flags(4)},
        {"OF", flags(15)},
        {"O3M", flags(1)},  // the bar clears bit 1
    });
}

TEST(Commands, KeySignature) {
    using Key = std::array<std::int8_t, 7>;  // C D E F G A B
    auto key = [](Key value) {
        return [value](const CompilerState& s) { EXPECT_EQ(s.keySignature, value); };
    };
    checkStates({
        {"K1#", key({0, 0, 0, 1, 0, 0, 0})},
        {"K3#", key({1, 0, 0, 1, 1, 0, 0})},
        {"K7#", key({1, 1, 1, 1, 1, 1, 1})},
        {"K1&", key({0, 0, 0, 0, 0, 0, -1})},
        {"K2&", key({0, 0, -1, 0, 0, 0, -1})},
        {"K7&", key({-1, -1, -1, -1, -1, -1, -1})},
        {"K7#K0#", key({})},
        {"K7#K0&", key({})},
        {"K7#K #", key({})},  // a space is below "0": no accidentals, no error
        {"K7&K/#", key({})},
        {"K7#K2&", key({0, 0, -1, 0, 0, 0, -1})},  // replaced, not added
        {"K\n3\n#", key({1, 0, 0, 1, 1, 0, 0})},
    });
    // The bar copies the key into every voice's row.
    TestScore score("K2&M");
    score.compile();
    for (const auto& row : score.state().measureAccidentals) {
        EXPECT_EQ(row, (Key{0, 0, -1, 0, 0, 0, -1}));
    }
}

TEST(Commands, TranspositionsAndWaveforms) {
    checkStates({
        {"<5", [](const CompilerState& s) { EXPECT_EQ(s.transposition, -5); }},
        {">F", [](const CompilerState& s) { EXPECT_EQ(s.transposition, 15); }},
        {"<3>2", [](const CompilerState& s) { EXPECT_EQ(s.transposition, 2); }},
        {"V3U+5", [](const CompilerState& s) { EXPECT_EQ(s.voiceTranspose[2], 5); }},
        {"V3U5", [](const CompilerState& s) { EXPECT_EQ(s.voiceTranspose[2], -5); }},
        {"V3U-F", [](const CompilerState& s) { EXPECT_EQ(s.voiceTranspose[2], -15); }},
        {"V4YE",
         [](const CompilerState& s) {
             EXPECT_EQ(s.voiceWave, (std::array<std::uint8_t, 5>{3, 3, 3, 4, 3}));
         }},
        {"Z7", [](const CompilerState& s) { EXPECT_EQ(s.voiceLayout, 7); }},
        {"Z9", [](const CompilerState& s) { EXPECT_EQ(s.voiceLayout, 9); }},
    });
}

TEST(Commands, WaveformDefinitions) {
    auto row = [](int wave, WaveDefinition value) {
        return [wave, value](const CompilerState& s) { EXPECT_EQ(s.waveDefinitions[wave], value); };
    };
    checkStates({
        {"", [](const CompilerState& s) { EXPECT_EQ(s.waveDefinitions, defaultWaveDefinitions); }},
        {"JAS123456789", row(0, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"JER0123456789", row(4, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8})},  // the 9 is a note
        {"JBS1234\n56789", row(1, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"JCSFFFFFFFFFJCS000000000", row(2, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        // "T" reads one digit and changes nothing.
        {"JDT5", row(3, defaultWaveDefinitions[3])},
    });
    checkFrames({{"JDT50", {{1, c4}}}, {"JER0123456780", {{1, c4}}}});
}

// The road of one small score, from the text to the part list.
TEST(Commands, TheSmallScore) {
    TestScore score("Q024V2-7M");
    score.compile();
    const auto parts = score.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].offset, 0u);
    EXPECT_TRUE(parts[0].frames.empty());
    const PartHeader& header = parts[1].header;
    EXPECT_EQ(parts[1].offset, 22u);
    EXPECT_EQ(header.id, 0);
    EXPECT_EQ(header.waves, (std::array<std::uint8_t, 5>{3, 3, 3, 3, 3}));
    EXPECT_EQ(header.tempoUnit, 2);
    EXPECT_EQ(header.tempo, 96);
    testing::expectFrames(
        parts[1].frames, {{48, {37, 25, 0, 0, 0}}, {48, {41, 0, 0, 0, 0}}, {48, {44, 0, 0, 0, 0}}});
}

}  // namespace
}  // namespace quintora
