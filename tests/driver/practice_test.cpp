// The practice options as the command line gives them, the plan they make
// from a score map, the stems' names and the follow stream's lines.
#include "driver/practice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/score_map_builder.h"
#include "driver/follow_file.h"
#include "driver/follow_stream.h"
#include "driver/score_text.h"

namespace quintora {
namespace {

struct Compiled {
    explicit Compiled(std::string_view score)
        : text(makeScoreText(std::vector<std::uint8_t>(score.begin(), score.end()))),
          compiled(compileScoreWithMap(text)) {}

    const ScoreMap& map() const { return *compiled.map; }

    std::vector<std::uint8_t> text;
    MappedScore compiled;
};

constexpr std::uint64_t quarter = 6432;  // words of a quarter note at tempo A0

// Two measures in part 1A, its replay, then a measure of two voices with the
// layout that puts voices 1 and 2 in slots 2 and 3.
constexpr std::string_view song = "=A0 P1A Q 0 1 M1 2 3 MA R1A P02 Z9 Q 4 V2 0 Mz\n";

TEST(PracticeOptions, AreTakenFromTheFrontUpToTheScore) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> rest;
        std::string from, to;
        bool loop;
        std::uint8_t silenced;
    };

    const Case cases[] = {
        {{"q", "s.qnt"}, {"q", "s.qnt"}, "", "", false, 0},
        {{"q", "--from", "3", "--to=label:x", "s.qnt"}, {"q", "s.qnt"}, "3", "label:x", false, 0},
        {{"q", "--loop", "--solo", "1,3", "s.qnt"}, {"q", "s.qnt"}, "", "", true, 0x1A},
        {{"q", "--mute=2", "--mute", "5", "s.qnt"}, {"q", "s.qnt"}, "", "", false, 0x12},
        {{"q", "--solo", "1", "--solo=3", "s.qnt"}, {"q", "s.qnt"}, "", "", false, 0x1A},
        {{"q", "--solo", "1,2", "--mute", "2", "s.qnt"}, {"q", "s.qnt"}, "", "", false, 0x1E},
        {{"q", "--", "--from", "x"}, {"q", "--from", "x"}, "", "", false, 0},
        // After "--" an option's name is a file's.
        {{"q", "--", "s.qnt", "--loop"}, {"q", "s.qnt", "--loop"}, "", "", false, 0},
        // Not one of the options: the count tells.
        {{"q", "s.qnt", "--bogus"}, {"q", "s.qnt", "--bogus"}, "", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "");
        PracticeOptions options;
        Result<std::vector<std::string>> rest =
            takePracticeOptions(c.arguments, {.loop = true, .follow = true}, options);
        ASSERT_TRUE(rest.ok()) << rest.error().detail;
        EXPECT_EQ(rest.value(), c.rest);
        EXPECT_EQ(options.from, c.from);
        EXPECT_EQ(options.to, c.to);
        EXPECT_EQ(options.loop, c.loop);
        EXPECT_EQ(options.silencedVoices, c.silenced);
    }
}

TEST(PracticeOptions, ABadOneIsAUsageErrorNamingIt) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"q", "--fro", "1", "s"}, "unknown option --fro"},
        {{"q", "--stems", "s"}, "unknown option --stems"},
        {{"q", "--from", "-1", "s"}, "--from -1: a measure is a number from 1, or label:NAME"},
        {{"q", "--to", "label:", "s"}, "--to label:: a measure is a number from 1, or label:NAME"},
        {{"q", "--solo", "6", "s"}, "--solo 6: voices are 1 to 5, in a list such as 1,3"},
        {{"q", "--mute", "1,", "s"}, "--mute 1,: voices are 1 to 5, in a list such as 1,3"},
        {{"q", "--loop=yes", "s"}, "--loop takes no value"},
        {{"q", "--from"}, "--from needs a value"},
        {{"q", "s.qnt", "--loop"}, "--loop after the score: options go before it"},
        {{"q", "-", "--loop"}, "--loop after the score: options go before it"},
        {{"q", "--loop", "s", "o.wav", "--to=3"}, "--to after the score: options go before it"},
    };
    for (const auto& [arguments, message] : cases) {
        PracticeOptions options;
        Result<std::vector<std::string>> rest =
            takePracticeOptions(arguments, {.loop = true}, options);
        ASSERT_FALSE(rest.ok()) << message;
        EXPECT_EQ(rest.error().kind, ErrorKind::Usage);
        EXPECT_EQ(rest.error().detail, message);
    }
}

TEST(PracticePlan, MeasuresCountAsTheyPlayAndLabelsFindThem) {
    const Compiled score(song);
    const std::vector<HeardMeasure> heard = heardMeasures(score.map());
    ASSERT_EQ(heard.size(), 5u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(heard[i].start, i * 2 * quarter);
        EXPECT_EQ(heard[i].measure, i % 2);  // the replay hears measures 0 and 1 again
    }

    struct Case {
        std::string from, to;
        std::uint64_t start, end;
        std::uint32_t first, last;
    };

    const std::uint64_t total = score.map().totalWords();
    const Case cases[] = {
        {"", "", 0, total, 0, 0},
        {"2", "3", 2 * quarter, 6 * quarter, 2, 3},
        {"label:A", "", 2 * quarter, total, 2, 5},
        {"3", "label:A", 4 * quarter, 8 * quarter, 3, 4},  // the first A from measure 3 on
        {"", "1", 0, 2 * quarter, 1, 1},
        {"5", "label:z", 8 * quarter, total, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " " + c.to);
        PracticeOptions options;
        options.from = c.from;
        options.to = c.to;
        Result<PracticePlan> plan = planPractice(score.map(), options);
        ASSERT_TRUE(plan.ok()) << plan.error().detail;
        EXPECT_EQ(plan.value().render.from, c.start);
        EXPECT_EQ(plan.value().render.to, c.end);
        EXPECT_EQ(plan.value().words, c.end - c.start);
        if (!c.from.empty() || !c.to.empty()) {
            EXPECT_EQ(plan.value().firstMeasure, c.first);
            EXPECT_EQ(plan.value().lastMeasure, c.last);
        }
    }
}

TEST(PracticePlan, AnUnknownMeasureOrAnEmptyRangeIsRefused) {
    const Compiled score(song);
    const std::pair<PracticeOptions, std::string> cases[] = {
        {{.from = "6"}, "--from 6: the song has 5 measures"},
        {{.to = "label:B"}, "--to label:B: no bar line has the label B"},
        {{.from = "5", .to = "label:A"}, "--to label:A: no bar line from there on has the label A"},
        {{.from = "3", .to = "2"}, "--from 3 --to 2: the range is empty"},
    };
    for (const auto& [options, message] : cases) {
        Result<PracticePlan> plan = planPractice(score.map(), options);
        ASSERT_FALSE(plan.ok()) << message;
        EXPECT_EQ(plan.error().detail, message);
    }
    EXPECT_EQ(planPractice(Compiled("").map(), {.from = "1"}).error().detail,
              "--from 1: the song has 0 measures");
}

TEST(PracticePlan, ASilencedVoiceRestsInTheSlotItHasInEachMeasure) {
    const Compiled score(song);
    const std::vector<MapMeasure>& measures = score.map().measures();
    const std::vector<SlotSilence> voice2 = voiceSilences(score.map(), 1 << 1);
    ASSERT_EQ(voice2.size(), 1u);  // voice 2 sounds only in the last measure, in slot 3
    EXPECT_EQ(voice2[0].firstFrame, measures.back().firstFrame);
    EXPECT_EQ(voice2[0].endFrame, measures.back().endFrame);
    EXPECT_EQ(voice2[0].slots, 1 << 3);
    // Voice 1 in slot 0, then in slot 2 once the layout has moved it.
    const std::vector<SlotSilence> voice1 = voiceSilences(score.map(), 1 << 0);
    ASSERT_EQ(voice1.size(), 3u);
    EXPECT_EQ(voice1[0].slots, 1 << 0);
    EXPECT_EQ(voice1[1].slots, 1 << 0);
    EXPECT_EQ(voice1[2].slots, 1 << 2);
    EXPECT_EQ(voiceSilences(score.map(), 0x03).back().slots, (1 << 2) | (1 << 3));
    EXPECT_TRUE(voiceSilences(score.map(), 1 << 4).empty());
}

TEST(PracticePlan, StemsAreNamedBeforeTheExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"out.wav", "out-v1.wav"}, {"dir.d/song.flac", "dir.d/song-v1.flac"},
        {"song", "song-v1"},       {"dir.d/song", "dir.d/song-v1"},
        {".wav", ".wav-v1"},       {"C:\\m.x\\a.b.wav", "C:\\m.x\\a.b-v1.wav"},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(stemPath(path, 0), stem);
    }
    EXPECT_EQ(stemPath("out.wav", 4), "out-v5.wav");
}

TEST(FollowStream, WritesALinePerMeasureReachedOnEveryPass) {
    const Compiled score(song);
    Result<PracticePlan> plan = planPractice(score.map(), {.from = "2", .to = "3", .loop = true});
    ASSERT_TRUE(plan.ok());
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "quintora-follow-test.jsonl";
    {
        // Two passes and the start of a third heard.
        Result<std::unique_ptr<FollowStream>> stream = FollowStream::open(
            path.string(), score.map(), plan.value(), [] { return 2 * 4 * quarter + 1; });
        ASSERT_TRUE(stream.ok()) << stream.error().detail;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    const std::string second = "{\"part\":1,\"measure\":2,\"label\":\"A\",\"seconds\":1.167";
    const std::string third = "{\"part\":2,\"measure\":3,\"label\":\"1\",\"seconds\":2.334";
    EXPECT_EQ(lines, second + ",\"pass\":1}\n" + third + ",\"pass\":1}\n" + second +
                         ",\"pass\":2}\n" + third + ",\"pass\":2}\n" + second + ",\"pass\":3}\n");
}

TEST(FollowStream, WritesAMeasuresLineOnlyOnceItsFirstWordIsHeard) {
    const Compiled score(song);
    Result<PracticePlan> plan = planPractice(score.map(), {.from = "2", .to = "3"});
    ASSERT_TRUE(plan.ok());
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "quintora-follow-heard-test.jsonl";
    // Measure 2 starts the plan, measure 3 two quarters into it.
    const std::pair<std::uint64_t, std::size_t> cases[] = {
        {0, 0}, {1, 1}, {2 * quarter, 1}, {2 * quarter + 1, 2}};
    for (const auto& [heard, lines] : cases) {
        {
            Result<std::unique_ptr<FollowStream>> stream = FollowStream::open(
                path.string(), score.map(), plan.value(), [heard = heard] { return heard; });
            ASSERT_TRUE(stream.ok()) << stream.error().detail;
            EXPECT_TRUE(stream.value()->finish().ok());
        }
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), lines)
            << heard << " words heard";
    }
    std::filesystem::remove(path);
}

TEST(FollowStream, AWriteThatFailsEndsTheStreamAndIsSaid) {
    const Compiled score(song);
    Result<PracticePlan> plan = planPractice(score.map(), {});
    ASSERT_TRUE(plan.ok());
    Result<std::unique_ptr<FollowStream>> stream =
        FollowStream::open("/dev/full", score.map(), plan.value(), [] { return 1; });
    ASSERT_TRUE(stream.ok()) << stream.error().detail;
    const Status finished = stream.value()->finish();
    EXPECT_TRUE(stream.value()->failed());
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().kind, ErrorKind::Device);
    EXPECT_EQ(finished.error().detail,
              "--follow /dev/full: cannot write there: No space left on device");
}

TEST(FollowStream, ANameThatCannotBeWrittenIsRefusedWithTheReason) {
    const Compiled score(song);
    Result<PracticePlan> plan = planPractice(score.map(), {});
    ASSERT_TRUE(plan.ok());
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {folder + "/quintora-no-such-folder/f.jsonl", "No such file or directory"},
        {folder, "Is a directory"},
    };
    for (const auto& [path, why] : cases) {
        Result<std::unique_ptr<FollowStream>> stream =
            FollowStream::open(path, score.map(), plan.value(), [] { return 0; });
        ASSERT_FALSE(stream.ok()) << path;
        EXPECT_EQ(stream.error().kind, ErrorKind::Usage);
        EXPECT_EQ(stream.error().detail, "--follow " + path + ": cannot write there: " + why);
    }
}

// The editor's case: the pipe's reader has gone. The write says so, on the
// caller's own thread too, and no SIGPIPE ends the test.
TEST(FollowFile, APipeWhoseReaderHasGoneFailsTheWriteWithoutASignal) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FollowFile file;
    ASSERT_TRUE(file.open("/dev/fd/" + std::to_string(ends[1])).ok());
    ::close(ends[1]);
    ASSERT_TRUE(file.write("{}\n").ok());
    ::close(ends[0]);
    const Status written = file.write("{}\n");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().detail, "Broken pipe");
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the signal was left pending";
}

}  // namespace
}  // namespace quintora
