// The score map: note events, measures, labels, parts and references of
// small scores, with their words and text; the total against the mixer.
#include "compiler/score_map.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiler/score_map_builder.h"
#include "driver/score_text.h"
#include "support/sound_support.h"

namespace quintora {
namespace {

struct Mapped {
    explicit Mapped(std::string_view score) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(score.data());
        text = makeScoreText(std::span<const std::uint8_t>(bytes, score.size()));
        result = compileScoreWithMap(text);
    }

    std::vector<NoteEvent> events() const {
        std::vector<NoteEvent> all;
        result.map->forEachNoteEvent([&](const NoteEvent& e) { all.push_back(e); });
        return all;
    }

    std::string textOf(const TextRange& range) const {
        return std::string(text.begin() + static_cast<std::ptrdiff_t>(range.from.byte),
                           text.begin() + static_cast<std::ptrdiff_t>(range.to.byte));
    }

    const ScoreMap& map() const { return *result.map; }

    std::vector<std::uint8_t> text;
    MappedScore result;
};

// One event as a test writes it: voice (1..5), pitch name, first word,
// words, and the text that wrote it.
struct ExpectedEvent {
    int voice;
    std::string pitch;
    std::uint64_t start;
    std::uint32_t words;
    std::string text;
};

struct EventCase {
    const char* name;
    const char* score;
    std::vector<ExpectedEvent> events;
};

TEST(ScoreMap, NoteEventsOfSmallScores) {
    // A quarter note at the default tempo lasts 80 x 48 x 2 = 7680 words.
    const std::vector<EventCase> cases = {
        {"the small score",
         "Q024V2-7M",
         {{1, "C4", 0, 7680, "0"},
          {2, "C3", 0, 7680, "-7"},
          {1, "E4", 7680, 7680, "2"},
          {1, "G4", 15360, 7680, "4"}}},
        // The frame builder cuts voice 1's half note in two for voice 2: one event.
        {"a note held over two frames",
         "H 0 V2 Q 2 4 M",
         {{1, "C4", 0, 15360, "0"}, {2, "E4", 0, 7680, "2"}, {2, "G4", 7680, 7680, "4"}}},
        {"two equal notes are two events (the second continues the first)",
         "Q 0 0 M",
         {{1, "C4", 0, 7680, "0"}, {1, "C4", 7680, 7680, "0"}}},
        {"an articulation: the sounding part",
         "Q 0' 2, M",
         {{1, "C4", 0, 7520, "0'"}, {1, "E4", 7680, 3840, "2,"}}},
        {"marks on the next line belong to the note",
         "Q 3\n# 4 M",
         {{1, "F#4", 0, 7680, "3\n#"}, {1, "G4", 7680, 7680, "4"}}},
        {"rests are no events", "Q $ 0 V2 $ $ M", {{1, "C4", 7680, 7680, "0"}}},
        {"fixed pitches", "_ Q 0 F M", {{1, "fix73", 0, 7680, "0"}, {1, "fix88", 7680, 7680, "F"}}},
        // Voice 2's sharp on E is stored in the second frame, after voice 1's
        // E was computed: the held E sounds as E# (F4) from the third frame.
        {"a held note that changes pitch",
         "W 2 V2 Q 0 2# 0 0 M",
         {{1, "E4", 0, 15360, "2"},
          {2, "C4", 0, 7680, "0"},
          {2, "F4", 7680, 7680, "2#"},
          {1, "F4", 15360, 15360, "2"},
          {2, "C4", 15360, 7680, "0"},
          {2, "C4", 23040, 7680, "0"}}},
        {"a repeat group: each pass sounds, with the same text",
         "Q (0 M )1 2 M",
         {{1, "C4", 0, 7680, "0"}, {1, "C4", 7680, 7680, "0"}, {1, "E4", 15360, 7680, "2"}}},
        // The reference plays the frames again at its own tempo: =40 gives
        // tempo 32, 26 words a tick, 2496 for a quarter.
        {"a reference at its own tempo",
         "P01 Q 0 M R01 =40",
         {{1, "C4", 0, 7680, "0"}, {1, "C4", 7680, 2496, "0"}}},
        {"notes after an R are never heard",
         "P01 Q 0 R01 2 4",
         {{1, "C4", 0, 7680, "0"}, {1, "C4", 7680, 7680, "0"}}},
        {"voice layout: the slot moves, the voice stays",
         "Z2 Q 0 V2 2 M",
         {{1, "C4", 0, 7680, "0"}, {2, "E4", 0, 7680, "2"}}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mapped m(c.score);
        const std::vector<NoteEvent> events = m.events();
        ASSERT_EQ(events.size(), c.events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(events[i].voice + 1, c.events[i].voice);
            EXPECT_EQ(pitchName(events[i].pitch), c.events[i].pitch);
            EXPECT_EQ(events[i].start, c.events[i].start);
            EXPECT_EQ(events[i].words, c.events[i].words);
            EXPECT_EQ(m.textOf(events[i].text), c.events[i].text);
        }
    }
}

TEST(ScoreMap, ANoteThatSoundsOnFromTheOneBeforeContinuesIt) {
    // The mixer keeps each slot's phase: the same pitch in the next frame,
    // from the same table, is the same sound going on.
    struct Case {
        const char* name;
        const char* score;
        std::vector<bool> continues;  // each event's, in playing order
    };

    const std::vector<Case> cases = {
        {"equal notes one after another", "Q 0 0 M", {false, true}},
        {"a note held past 255 ticks", "W 0 0 M", {false, true}},
        {"across a bar line", "Q 0 M 0 M", {false, true}},
        {"another voice beside it", "Q 0 0 V2 H 2 M", {false, false, true}},
        {"a rest between", "Q 0 $ 0 M", {false, false}},
        {"an articulation leaves a gap", "Q 0' 0 M", {false, false}},
        {"another pitch", "Q 0 1 M", {false, false}},
        // E4 becomes F4 while held (voice 2's sharp), and voice 2's last C4
        // and the F4 of the next measure go on from the notes before them.
        {"a held note that changes pitch, then equal notes",
         "W 2 V2 Q 0 2# 0 0 M Q 2# M",
         {false, false, false, false, false, true, true}},
        // Row 2 puts voice 2 in slot 0, where voice 1 sounded.
        {"another voice in the same slot", "Q 0 M Z2 V2 Q 0 M", {false, true}},
        {"into the next part", "P01 Q 0 M P02 Q 0 M", {false, true}},
        {"over an empty part", "P01 Q 0 M P02 P03 Q 0 M", {false, true}},
        {"into a replay", "P01 Q 0 M R01", {false, true}},
        {"another waveform in the next part", "P01 Q 0 M P02 YA Q 0 M", {false, false}},
        // A redefined as D is: another number, the same table.
        {"another waveform with the same table",
         "JASF4080000B P01 Q 0 M P02 YA Q 0 M",
         {false, true}},
        {"a part that starts resting", "P01 Q 0 M P02 $ 0 M", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mapped m(c.score);
        const std::vector<NoteEvent> events = m.events();
        ASSERT_EQ(events.size(), c.continues.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(events[i].continues, c.continues[i]);
        }
    }
}

TEST(ScoreMap, SlotsFollowTheLayout) {
    const Mapped m("Z2 Q 0 V2 2 M");
    const std::vector<NoteEvent> events = m.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].slot, 2);  // row 2 puts voice 1 in slot 2 and voice 2 in slot 0
    EXPECT_EQ(events[1].slot, 0);
}

TEST(ScoreMap, PitchNamesAndFrequencies) {
    EXPECT_EQ(pitchName(0), "-");
    EXPECT_EQ(pitchName(1), "C1");
    EXPECT_EQ(pitchName(46), "A4");
    EXPECT_EQ(pitchName(72), "B6");
    EXPECT_EQ(pitchName(73), "fix73");
    EXPECT_EQ(pitchFrequency(0), 0.0);
    // The increments 2615 (A4) and 48 (the first fixed pitch), x 11025 / 65536.
    EXPECT_EQ(pitchFrequency(46), 2615.0 * 11025.0 / 65536.0);
    EXPECT_EQ(pitchFrequency(73), 48.0 * 11025.0 / 65536.0);
}

TEST(ScoreMap, MeasuresLabelsAndTheirText) {
    const Mapped m("Q 0 2 M1 4 / c\n5 M2\nK2# M  7");
    const ScoreMap& map = m.map();
    ASSERT_EQ(map.measures().size(), 3u);
    EXPECT_EQ(m.textOf(map.measures()[0].text), "Q 0 2 M");
    EXPECT_EQ(m.textOf(map.measures()[1].text), "4 / c\n5 M");
    EXPECT_EQ(m.textOf(map.measures()[2].text), "7");  // "K2# M" wrote no frame
    EXPECT_EQ(map.measures()[0].ticks, 96u);
    EXPECT_EQ(map.measures()[1].startTick, 96u);
    const MapPart& part = map.parts()[1];
    EXPECT_EQ(map.startOf(part, map.measures()[2]), 4u * 7680u);
    ASSERT_EQ(map.labels().size(), 2u);
    EXPECT_EQ(map.labelName(map.labels()[0]), "1");
    EXPECT_EQ(map.labels()[0].measure, 0u);
    EXPECT_EQ(map.measures()[0].label, 0u);
    EXPECT_EQ(map.labelName(map.labels()[1]), "2");
    EXPECT_EQ(map.labels()[1].measure, 1u);
    EXPECT_EQ(m.textOf(map.labels()[1].text), "2");
    EXPECT_EQ(map.labels()[1].text.from.line, 2u);
    EXPECT_EQ(map.labels()[1].text.from.column, 4u);
}

TEST(ScoreMap, MeasuresAcrossARepeat) {
    // The second measure begins before the jump back and goes on after it:
    // its text is what was read after the jump.
    const Mapped m("Q (0 M 2 )1 4 M");
    const ScoreMap& map = m.map();
    ASSERT_EQ(map.measures().size(), 3u);
    EXPECT_EQ(m.textOf(map.measures()[0].text), "Q (0 M");
    EXPECT_EQ(m.textOf(map.measures()[1].text), "0 M");
    EXPECT_EQ(m.textOf(map.measures()[2].text), "2 )1 4 M");
}

TEST(ScoreMap, PartsAndReferences) {
    const Mapped m("Q 1 P01 I 0 M 2 M P02 =40 Q 4 M R01 R02 YA");
    const ScoreMap& map = m.map();
    // The list head, the part before P01, P01, P02 and two references.
    ASSERT_EQ(map.parts().size(), 6u);
    const std::vector<std::string> texts = {"",    "Q 1",   "P01 I 0 M 2 M", "P02 =40 Q 4 M",
                                            "R01", "R02 YA"};
    const std::vector<std::uint32_t> numbers = {0, 1, 2, 3, 4, 5};
    const std::vector<std::uint32_t> owners = {0, 1, 2, 3, 2, 3};
    // A reference is named by the part it replays, not by the id its header
    // keeps from the part before it (R01 follows P02).
    const std::vector<std::uint8_t> ids = {0, 0, 1, 2, 1, 2};
    for (std::size_t p = 0; p < texts.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(m.textOf(map.parts()[p].text), texts[p]);
        EXPECT_EQ(map.parts()[p].number, numbers[p]);
        EXPECT_EQ(map.parts()[p].owner, owners[p]);
        EXPECT_EQ(map.parts()[p].id, ids[p]);
    }
    EXPECT_EQ(map.parts()[2].words, 2u * 3840u);
    EXPECT_EQ(map.parts()[3].wordsPerTick, 52u);  // tempo 32: 26 words a tick, unit 2
    EXPECT_EQ(map.parts()[4].start, map.parts()[3].start + map.parts()[3].words);
    EXPECT_EQ(map.parts()[5].waves[0], 0);  // its own waves: YA before the end
    ASSERT_EQ(map.references().size(), 2u);
    EXPECT_EQ(map.references()[0].id, 1);
    EXPECT_EQ(map.references()[0].target, 2u);
    EXPECT_EQ(map.references()[0].part, 4u);
    EXPECT_EQ(m.textOf(map.references()[1].text), "R02");
    EXPECT_EQ(map.references()[1].target, 3u);
    EXPECT_EQ(map.references()[1].part, 5u);
    // A reference hears the measures of the part it replays.
    EXPECT_EQ(map.measuresOf(map.parts()[4]).size(), 2u);
    EXPECT_EQ(map.startOf(map.parts()[4], map.measuresOf(map.parts()[4])[1]),
              map.parts()[4].start + 24u * 52u);
    EXPECT_EQ(map.parts()[4].wordsPerTick, 52u);  // =40 holds on
    std::uint64_t total = 0;
    for (const MapPart& part : map.parts()) {
        total += part.words;
    }
    EXPECT_EQ(map.totalWords(), total);
}

TEST(ScoreMap, EmptyScore) {
    const Mapped m("");
    EXPECT_EQ(m.map().totalWords(), 0u);
    ASSERT_EQ(m.map().parts().size(), 2u);
    EXPECT_EQ(m.map().parts()[1].number, 0u);
    EXPECT_TRUE(m.events().empty());
    EXPECT_TRUE(m.map().measures().empty());
}

// Lines and columns count characters: a letter of two bytes or of four is
// one column, in labels and comments before the notes.
TEST(ScoreMap, TextPositionsWithLettersOfTwoAndFourBytes) {
    // "Q 0 Mé 2 M𝄞 4 M", then "/ é𝄞", then "M𝄞 5".
    const Mapped ok(
        "Q 0 M\xC3\xA9 2 M\xF0\x9D\x84\x9E 4 M\n/ \xC3\xA9\xF0\x9D\x84\x9E\nM\xF0\x9D\x84\x9E 5");
    const std::vector<NoteEvent> events = ok.events();
    ASSERT_EQ(events.size(), 4u);

    struct Place {
        std::uint64_t byte;
        std::uint32_t line;
        std::uint32_t column;
    };

    const std::vector<Place> places = {{2, 1, 3}, {8, 1, 8}, {16, 1, 13}, {35, 3, 4}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].text.from.byte, places[i].byte);
        EXPECT_EQ(events[i].text.from.line, places[i].line);
        EXPECT_EQ(events[i].text.from.column, places[i].column);
        EXPECT_EQ(events[i].text.to.byte, places[i].byte + 1);
        EXPECT_EQ(events[i].text.to.column, places[i].column + 1);
    }
    ASSERT_EQ(ok.map().labels().size(), 2u);  // the last bar line ends no measure
    EXPECT_EQ(ok.map().labelName(ok.map().labels()[1]), "\xF0\x9D\x84\x9E");
    EXPECT_EQ(ok.map().labels()[1].text.to.column, ok.map().labels()[1].text.from.column + 1);
    // A byte that starts no character counts as one column of its own.
    const Mapped latin("M\xE9\xE9 0");
    ASSERT_EQ(latin.events().size(), 1u);
    EXPECT_EQ(latin.events()[0].text.from.column, 5u);
}

// The map's length is what the mixer renders, for scores with every kind of
// part boundary.
TEST(ScoreMap, TotalIsWhatTheMixerRenders) {
    const std::vector<const char*> scores = {
        "", "Q024V2-7M", "P01 NT =FE Q 0 2 M R01 =20 R01 NH", "(S 0 V2 1 M)F", "_ I 0' F\" $ M",
    };
    for (const char* score : scores) {
        SCOPED_TRACE(score);
        const Mapped m(score);
        auto tables = std::make_unique<SoundTables>();
        buildSoundTables(m.result.score->waveDefinitions, *tables);
        const testing::Rendered rendered =
            testing::renderThroughTestDevice(m.result.score->arena, *tables);
        EXPECT_EQ(m.map().totalWords(), rendered.words.size());
    }
}

}  // namespace
}  // namespace quintora

namespace quintora {
namespace {

// Records every token the compiler tells of, as written, with the voice after it.
class TokenRecorder final : public CompileObserver {
public:
    explicit TokenRecorder(std::span<const std::uint8_t> text) : text_(text) {}

    void partOpened(std::size_t) override {}

    void measureOpened(std::size_t) override {}

    void repeatOpened(std::size_t) override {}

    void readJumped(std::size_t) override { tokens.push_back("<jump>"); }

    void noteRead(std::uint8_t, std::span<const NoteEntry>, TextBytes) override {}

    void measureBuilt(const FlushedMeasure&) override {}

    void labelRead(TextBytes) override {}

    void partClosed(std::uint32_t, std::size_t) override {}

    void referenceRead(TextBytes, std::uint8_t, std::uint32_t) override {}

    void tokenRead(std::uint8_t first, TextBytes text, std::uint8_t voice) override {
        std::string token(text_.begin() + static_cast<std::ptrdiff_t>(text.from),
                          text_.begin() + static_cast<std::ptrdiff_t>(text.to));
        EXPECT_EQ(static_cast<std::uint8_t>(token[0]), first);
        tokens.push_back(token + (voice != 0 ? "@" + std::to_string(voice + 1) : ""));
    }

    std::vector<std::string> tokens;

private:
    std::span<const std::uint8_t> text_;
};

// Every token whole, arguments and bar labels included (a line break inside
// one too), the ")" before its jump, and the map the same as without.
TEST(ScoreMapTest, TheSecondObserverIsToldEveryToken) {
    const std::string score = "=\nA0 Q (0 V2 2& M1 )1 P01 K2# R01";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(score.data());
    const std::vector<std::uint8_t> text =
        makeScoreText(std::span<const std::uint8_t>(bytes, score.size()));
    TokenRecorder recorder(text);
    const MappedScore both = compileScoreWithMap(text, &recorder);
    EXPECT_EQ(recorder.tokens, (std::vector<std::string>{"=\nA0", "Q", "(", "0", "V2@2", "2&@2",
                                                         "M1", ")1", "<jump>", "0", "V2@2", "2&@2",
                                                         "M1", ")1", "P01", "K2#", "R01"}));
    const MappedScore alone = compileScoreWithMap(text);
    EXPECT_EQ(both.map->notes().size(), alone.map->notes().size());
    EXPECT_EQ(both.map->totalWords(), alone.map->totalWords());
}

}  // namespace
}  // namespace quintora
