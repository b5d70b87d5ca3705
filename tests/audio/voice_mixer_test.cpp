#include "audio/voice_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "audio/wave_output.h"
#include "support/sound_support.h"
#include "support/test_wave_device.h"

namespace quintora {
namespace {

using testing::ArenaBuilder;
using testing::CompiledText;
using testing::defaultTables;
using testing::FrameSpec;
using testing::modelLength;
using testing::modelWords;
using testing::renderThroughTestDevice;

constexpr std::array<std::uint8_t, 5> allWaves(std::uint8_t w) {
    return {w, w, w, w, w};
}

std::int8_t sampleOf(const SoundTables& tables, int wave, int point) {
    return tables.waveTables[static_cast<std::size_t>(wave * waveTableLength + point)];
}

// The sizes in bytes of the blocks written to the device, in order.
std::vector<std::uint32_t> writeSizes(const std::vector<DeviceCall>& calls) {
    std::vector<std::uint32_t> sizes;
    for (const DeviceCall& call : calls) {
        if (call.op == DeviceOp::Write) {
            sizes.push_back(call.bytes);
        }
    }
    return sizes;
}

TEST(VoiceMixer, SmallScoreFromTheTourOfTheLanguage) {
    // Voice 1 plays C4 E4 G4, voice 2 C3 under the first; both on the left.
    const CompiledText score("Q024V2-7M");
    const ScoreArena& arena = score.arena();
    const PartHeader part = arena.header(22);
    EXPECT_EQ(part.waves, allWaves(3));
    EXPECT_EQ(part.tempoUnit, 2);
    EXPECT_EQ(part.tempo, 96);
    const std::array<std::array<std::uint8_t, 6>, 3> frames{{
        {48, 37, 25, 0, 0, 0},
        {48, 41, 0, 0, 0, 0},
        {48, 44, 0, 0, 0, 0},
    }};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame f = arena.frame(part.frames + static_cast<std::uint32_t>(6 * i));
        EXPECT_EQ(f.duration, frames[i][0]);
        EXPECT_TRUE(std::equal(f.pitch.begin(), f.pitch.end(), frames[i].begin() + 1));
    }

    const SoundTables& tables = defaultTables();
    // 80 samples a tick at tempo 96, times 48 ticks, times tempo unit 2.
    EXPECT_EQ(modelLength(arena, tables), 3u * 7680u);
    const testing::Rendered out = renderThroughTestDevice(arena, tables);
    EXPECT_EQ(out.outcome, RenderOutcome::Finished);
    ASSERT_EQ(out.words.size(), 3u * 7680u);
    EXPECT_EQ(out.words, modelWords(arena, tables));
    EXPECT_EQ(writeSizes(out.calls), std::vector<std::uint32_t>{2 * 3 * 7680});

    // Table 3 (waveform D) points 0..7 are 0 1 3 4 6 7 9 10. The first word:
    // C4 at phase 1555 (point 6, sample 9), C3 at phase 778 (point 3, sample
    // 4); the right channel rests at point 0, sample 0.
    EXPECT_EQ(out.words[0], 0x808D);
    auto left = [&](int point0, int point1) {
        return static_cast<std::uint16_t>(
            0x8000 | (sampleOf(tables, 3, point0) + sampleOf(tables, 3, point1) + 128));
    };
    // Last word of the first frame: phases 1555 * 7680 and 778 * 7680 modulo
    // 65536, that is 14848 (point 58) and 11264 (point 44).
    EXPECT_EQ(out.words[7679], left(58, 44));
    // Second frame: E4 goes on from there (14848 + 1959 = 16807, point 65);
    // voice 2 rests and holds point 44.
    EXPECT_EQ(out.words[7680], left(65, 44));
    // Third frame: G4 from 14848 + 1959 * 7680 + 2330 = 54554 (point 213).
    EXPECT_EQ(out.words[15360], left(213, 44));
    EXPECT_TRUE(std::all_of(out.words.begin(), out.words.end(),
                            [](std::uint16_t w) { return (w >> 8) == 0x80; }));
}

TEST(VoiceMixer, RestsFromTheStartAreTheZeroLevel) {
    const CompiledText score("Q$V2$V3$V4$V5$M");
    const testing::Rendered out = renderThroughTestDevice(score.arena(), defaultTables());
    ASSERT_EQ(out.words.size(), 7680u);
    EXPECT_TRUE(std::all_of(out.words.begin(), out.words.end(),
                            [](std::uint16_t w) { return w == 0x8080; }));
}

TEST(VoiceMixer, FirstSampleIsTakenAtTheAdvancedPhase) {
    ArenaBuilder builder;
    builder.addPart(allWaves(0), 2, 96, {{1, {46, 0, 0, 0, 0}}});
    const SoundTables& tables = defaultTables();
    const testing::Rendered out = renderThroughTestDevice(builder.arena(), tables);
    ASSERT_EQ(out.words.size(), 160u);
    // Phase 2615 is point 10; point 0 would give 0.
    ASSERT_NE(sampleOf(tables, 0, 10), 0);
    EXPECT_EQ(out.words[0], 0x8000 | (sampleOf(tables, 0, 10) + 128));
}

TEST(VoiceMixer, RestAfterANoteHoldsItsLastSample) {
    ArenaBuilder builder;
    builder.addPart(allWaves(0), 2, 96, {{1, {46, 0, 0, 0, 0}}, {2, {0, 0, 0, 0, 0}}});
    const testing::Rendered out = renderThroughTestDevice(builder.arena(), defaultTables());
    ASSERT_EQ(out.words.size(), 480u);
    const std::uint16_t last = out.words[159];
    ASSERT_NE(last, 0x8080);
    EXPECT_TRUE(std::all_of(out.words.begin() + 160, out.words.end(),
                            [&](std::uint16_t w) { return w == last; }));
}

TEST(VoiceMixer, FrameLastsTempoTimesDurationTimesUnitSamples) {
    struct Case {
        std::uint8_t tempo, tempoUnit, duration;
        std::uint64_t words;
    };

    const std::array<Case, 5> cases{{
        {96, 2, 1, 160},
        {96, 2, 48, 7680},
        {1, 1, 1, 1},
        {1, 1, 254, 254},
        {127, 16, 254, 106u * 254u * 16u},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tempo " << int{c.tempo} << ", unit "
                                          << int{c.tempoUnit} << ", duration " << int{c.duration});
        ArenaBuilder builder;
        builder.addPart(allWaves(3), c.tempoUnit, c.tempo, {{c.duration, {46, 37, 1, 72, 88}}});
        EXPECT_EQ(modelLength(builder.arena(), defaultTables()), c.words);
        const testing::Rendered out = renderThroughTestDevice(builder.arena(), defaultTables());
        EXPECT_EQ(out.words.size(), c.words);
    }
}

// A score of `words` samples at one sample per tick.
ArenaBuilder scoreOfLength(std::uint64_t words) {
    std::vector<FrameSpec> frames;
    for (std::uint64_t left = words; left > 0;) {
        const auto d = static_cast<std::uint8_t>(std::min<std::uint64_t>(left, 254));
        frames.push_back({d, {46, 40, 30, 20, 10}});
        left -= d;
    }
    ArenaBuilder builder;
    builder.addPart({0, 1, 2, 3, 4}, 1, 1, frames);
    return builder;
}

TEST(VoiceMixer, FullBlocksAreHandedOverAndTheRestFollowsOnce) {
    struct Case {
        std::uint64_t words;
        std::vector<std::uint32_t> writes;  // bytes per queued block
    };

    const std::vector<Case> cases{
        {0, {}},
        {1, {2}},
        {32767, {65534}},
        {32768, {65536}},  // the last call gives the next block back with 0 words
        {32769, {65536, 2}},
        {65536, {65536, 65536}},
        {100000, {65536, 65536, 65536, 2 * (100000 - 3 * 32768)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.words << " words");
        const ArenaBuilder builder = scoreOfLength(c.words);
        const testing::Rendered out = renderThroughTestDevice(builder.arena(), defaultTables());
        EXPECT_EQ(writeSizes(out.calls), c.writes);
        EXPECT_EQ(out.words, modelWords(builder.arena(), defaultTables()));
        EXPECT_EQ(out.calls.back().op, DeviceOp::Drain);
    }
}

TEST(VoiceMixer, EightBitSumsWrap) {
    // Tables filled with one level make every sample known.
    SoundTables tables = defaultTables();
    std::fill_n(tables.waveTables.begin(), waveTableLength, std::int8_t{-43});  // table 0
    std::fill_n(tables.waveTables.begin() + waveTableLength, waveTableLength,
                std::int8_t{45});  // table 1, loud noise

    struct Case {
        const char* what;
        std::array<std::uint8_t, 5> waves;
        std::uint16_t word;
    };

    const std::array<Case, 3> cases{{
        // -43 * 3 + 128 = -1: 255 on the right; -86 + 128 = 42 on the left.
        {"lowest harmonic samples", {0, 0, 0, 0, 0}, 0xFF2A},
        // 45 * 3 + 128 = 263: 7 on the right; 90 + 128 = 218 on the left.
        {"loudest noise samples", {1, 1, 1, 1, 1}, 0x07DA},
        {"lowest left, loudest right", {0, 0, 1, 1, 1}, 0x072A},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArenaBuilder builder;
        builder.addPart(c.waves, 1, 1, {{3, {46, 1, 88, 0, 13}}});
        const testing::Rendered out = renderThroughTestDevice(builder.arena(), tables);
        EXPECT_EQ(out.words, std::vector<std::uint16_t>(3, c.word));
    }
}

TEST(VoiceMixer, FrameOfZeroSamplesPlaysNothingAndMovesNoPhase) {
    // No score the language writes has a frame of 0 samples, but a tempo
    // unit of 0 gives one: it must leave the phases where they are.
    ArenaBuilder builder;
    builder.addPart(allWaves(0), 0, 96, {{5, {46, 46, 46, 46, 46}}});
    builder.addPart(allWaves(0), 2, 96, {{1, {46, 0, 0, 0, 0}}});
    const SoundTables& tables = defaultTables();
    const testing::Rendered out = renderThroughTestDevice(builder.arena(), tables);
    ASSERT_EQ(out.words.size(), 160u);
    EXPECT_EQ(out.words[0], 0x8000 | (sampleOf(tables, 0, 10) + 128));
}

TEST(VoiceMixer, PhaseRunsOnAcrossPartsIntoTheNewTable) {
    ArenaBuilder builder;
    const std::uint32_t first = builder.addPart(allWaves(0), 2, 96, {{1, {46, 0, 0, 0, 0}}});
    builder.addPart(allWaves(1), 2, 96, {{1, {46, 0, 0, 0, 0}}});
    builder.addReference(allWaves(2), 1, 96, first);  // replays the first part's frames
    const SoundTables& tables = defaultTables();
    const testing::Rendered out = renderThroughTestDevice(builder.arena(), tables);
    ASSERT_EQ(out.words.size(), 400u);
    // Word 160 is the 161st step of 2615; word 320 the 321st.
    EXPECT_EQ(out.words[160], 0x8000 | (sampleOf(tables, 1, (161 * 2615 % 65536) >> 8) + 128));
    EXPECT_EQ(out.words[320], 0x8000 | (sampleOf(tables, 2, (321 * 2615 % 65536) >> 8) + 128));
    EXPECT_EQ(out.words, modelWords(builder.arena(), tables));
}

TEST(VoiceMixer, WholeScoresAgreeWithThePlainModel) {
    const std::array<const char*, 4> scores{
        // Every voice sounding, a noise waveform, a layout, tempo and unit changes,
        // parts and references.
        "JER0000B400F JAS1020304051 V1YA V3YE Z3 =40 NI"
        "Q024 V2-7-5 V3 0 V4 246 V5_03M "
        "P01 I02460246 V2 1357 V3 7531 V4 $0$0 V5 @0123M R01 NT R01 =7F NH P02 W0 V2 4 V3 2 V4 "
        "0 V5 $M",
        "Z9 S0123456701234567 V2 76543210 V3 0 V4 4 V5 2M",
        "",
        "P01 P02 P03",
    };
    for (const char* text : scores) {
        SCOPED_TRACE(text);
        const CompiledText score(text);
        SoundTables own;
        buildSoundTables(score.waveDefinitions(), own);
        const testing::Rendered out = renderThroughTestDevice(score.arena(), own);
        EXPECT_EQ(out.words, modelWords(score.arena(), own));
        EXPECT_EQ(out.words.size(), score.map->totalWords());
    }
}

TEST(VoiceMixer, EmptyScoreOpensAndDrainsAndPlaysNothing) {
    const CompiledText score("");
    const testing::Rendered out = renderThroughTestDevice(score.arena(), defaultTables());
    EXPECT_EQ(out.outcome, RenderOutcome::Finished);
    EXPECT_TRUE(out.words.empty());
    EXPECT_EQ(out.calls.front().op, DeviceOp::Open);
    EXPECT_EQ(out.calls.back().op, DeviceOp::Drain);
    EXPECT_TRUE(writeSizes(out.calls).empty());
}

TEST(VoiceMixer, KeyPressStopsTheRender) {
    // A device that plays in its own time: the second full block waits, and
    // the key is seen at the first look.
    const ArenaBuilder builder = scoreOfLength(10 * 32768);
    TestWaveDevice device(TestDeviceOptions{.done = DonePolicy::InWait, .waitsPerBlock = 3});
    TestKeyboard keyboard(1);
    std::optional<Result<RenderOutcome>> outcome;
    {
        WaveOutput output(device, keyboard);
        outcome = renderScore(builder.arena(), defaultTables(), output);
        EXPECT_TRUE(output.keyAborted());
    }
    ASSERT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->value(), RenderOutcome::KeyAbort);
    EXPECT_EQ(keyboard.keysRead(), 1);
    EXPECT_EQ(device.count(DeviceOp::Write), 2);
    EXPECT_EQ(device.count(DeviceOp::Drain), 0);
    EXPECT_EQ(device.count(DeviceOp::Drop), 1);
}

// The words a plan gives through the test device, with `keyboard`.
std::vector<std::uint16_t> planWords(const ScoreArena& arena, const SoundTables& tables,
                                     const RenderPlan& plan, Keyboard& keyboard,
                                     TestDeviceOptions options = {}) {
    TestWaveDevice device(options);
    {
        WaveOutput output(device, keyboard);
        const Result<RenderOutcome> outcome = renderScore(arena, tables, output, plan);
        EXPECT_TRUE(outcome.ok());
    }
    return device.words();
}

constexpr const char* planScores[] = {
    "JER0000B400F JAS1020304051 V1YA V3YE Z3 =40 NI"
    "Q024 V2-7-5 V3 0 V4 246 V5_03M "
    "P01 I02460246 V2 1357 V3 7531 V4 $0$0 V5 @0123M R01 NT R01 =7F NH P02 W0 V2 4 V3 2 V4 "
    "0 V5 $M",
    "Z9 S0123456701234567 V2 76543210 V3 0 V4 4 V5 2M",
};

TEST(RenderPlan, AnyRangeIsTheSliceOfTheWholeSong) {
    for (const char* text : planScores) {
        SCOPED_TRACE(text);
        const CompiledText score(text);
        SoundTables own;
        buildSoundTables(score.waveDefinitions(), own);
        const std::vector<std::uint16_t> whole = modelWords(score.arena(), own);
        const std::uint64_t n = whole.size();
        // Inside one frame, across frames, parts and blocks, to the end and past it.
        const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
            {0, n},     {1, 2},          {7, n / 3}, {n / 2, n / 2 + 40000},
            {n - 1, n}, {n / 5, n + 99}, {n, n},     {n / 4, n / 4},
        };
        for (const auto& [from, to] : ranges) {
            SCOPED_TRACE(::testing::Message() << from << " to " << to);
            NoKeyboard keyboard;
            RenderPlan plan;
            plan.from = from;
            plan.to = to;
            const std::uint64_t end = std::min(to, n);
            const std::vector<std::uint16_t> expected(
                whole.begin() + static_cast<std::ptrdiff_t>(std::min(from, end)),
                whole.begin() + static_cast<std::ptrdiff_t>(end));
            EXPECT_EQ(planWords(score.arena(), own, plan, keyboard), expected);
        }
    }
}

TEST(RenderPlan, SilencedSlotsRestFromTheStart) {
    // Slot 2 plays A4 then C4; silenced in the first part's frames only, it
    // rests there, and its phase has not moved when the second part plays it.
    ArenaBuilder sounding;
    const std::uint32_t first =
        sounding.addPart(allWaves(0), 1, 1, {{100, {46, 0, 46, 0, 37}}, {50, {0, 37, 46, 0, 0}}});
    sounding.addPart(allWaves(1), 1, 1, {{80, {0, 0, 37, 46, 0}}});
    ArenaBuilder rested;
    rested.addPart(allWaves(0), 1, 1, {{100, {46, 0, 0, 0, 37}}, {50, {0, 37, 0, 0, 0}}});
    rested.addPart(allWaves(1), 1, 1, {{80, {0, 0, 37, 46, 0}}});
    RenderPlan plan;
    plan.silence = {{first, first + 2 * frameSize, 1 << 2}};
    NoKeyboard keyboard;
    const std::vector<std::uint16_t> expected = modelWords(rested.arena(), defaultTables());
    EXPECT_EQ(planWords(sounding.arena(), defaultTables(), plan, keyboard), expected);
    // And from inside the silenced frames on: the slice of the same.
    plan.from = 120;
    EXPECT_EQ(planWords(sounding.arena(), defaultTables(), plan, keyboard),
              std::vector<std::uint16_t>(expected.begin() + 120, expected.end()));
}

TEST(RenderPlan, LoopPlaysTheRangeAgainUntilAKey) {
    const CompiledText score(planScores[0]);
    SoundTables own;
    buildSoundTables(score.waveDefinitions(), own);
    const std::vector<std::uint16_t> whole = modelWords(score.arena(), own);
    RenderPlan plan;
    plan.from = 1234;
    plan.to = 1234 + 10007;  // a pass shorter than a block, so the seams fall inside blocks
    plan.loop = true;
    TestKeyboard keyboard(12);
    const std::vector<std::uint16_t> words =
        planWords(score.arena(), own, plan, keyboard,
                  TestDeviceOptions{.done = DonePolicy::InWait, .waitsPerBlock = 2});
    ASSERT_GT(words.size(), 3 * (plan.to - plan.from));
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i], whole[plan.from + i % (plan.to - plan.from)]) << i;
    }
    EXPECT_EQ(keyboard.keysRead(), 1);
}

TEST(RenderPlan, LoopOfNothingEnds) {
    const CompiledText score(planScores[1]);
    RenderPlan plan;
    plan.from = 5;
    plan.to = 5;
    plan.loop = true;
    NoKeyboard keyboard;
    EXPECT_TRUE(planWords(score.arena(), defaultTables(), plan, keyboard).empty());
}

}  // namespace
}  // namespace quintora
