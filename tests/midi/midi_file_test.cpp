// The MIDI writer over small scores: the whole file of a score with no
// sound, the events a short score gives, the time signatures, the mapping
// of notes to channels and keys, the refusal of a song too long.
#include "midi/midi_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/score_map_builder.h"
#include "driver/score_text.h"
#include "midi/midi_mapping.h"

namespace quintora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Result<Bytes> midiOf(std::string_view score) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(score.data());
    const std::vector<std::uint8_t> text =
        makeScoreText(std::span<const std::uint8_t>(bytes, score.size()));
    const MappedScore mapped = compileScoreWithMap(text);
    return writeMidiFile(*mapped.map, mapped.score->waveDefinitions);
}

Bytes chunk(std::string_view type, const Bytes& body) {
    Bytes out(type.begin(), type.end());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes header(std::uint8_t tracks) {
    return chunk("MThd", {0, 1, 0, tracks, 0, 48});
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The default tempo: 160 words a tick, 48 x 160 x 10^6 / 11025 = 696,598.6 µs
// a quarter, whose nearest whole is 696,599 (0x0AA117).
const Bytes defaultTempo{0xFF, 0x51, 0x03, 0x0A, 0xA1, 0x17};

TEST(MidiFile, AScoreWithNoSoundIsTheTempoTrackAlone) {
    for (const std::string_view score : {"", "P01 R01", "/ a comment\n"}) {
        SCOPED_TRACE(score);
        const Result<Bytes> file = midiOf(score);
        ASSERT_TRUE(file.ok());
        Bytes track{0x00};
        track.insert(track.end(), defaultTempo.begin(), defaultTempo.end());
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        EXPECT_EQ(file.value(), join({header(1), chunk("MTrk", track)}));
    }
}

TEST(MidiFile, AShortScoreEventByEvent) {
    // Voice 1: A4 for a quarter, then C4 detached (47 ticks of sound, 1 of
    // silence), on the list head's waveform D (Flute, level 11) on the left.
    const Result<Bytes> file = midiOf("Q 5 0' M");
    ASSERT_TRUE(file.ok());
    // A measure of 96 ticks is 2/4. The first tempo aims at tick 48 and
    // lands 0.36 µs after it; kept, it would pass the bound at tick 96, so
    // a tempo a microsecond slower takes over at 48.
    const Bytes tempo{0x00, 0xFF, 0x58, 0x04, 2,    2,    24,   8,    0x00, 0xFF, 0x51, 0x03, 0x0A,
                      0xA1, 0x17, 0x30, 0xFF, 0x51, 0x03, 0x0A, 0xA1, 0x16, 0x30, 0xFF, 0x2F, 0x00};
    const Bytes voice{0x00, 0xFF, 0x03, 7,  'V',  'o',  'i',  'c', 'e',  ' ',  '1',  0x00, 0xC0,
                      73,   0x00, 0xB0, 10, 0,    0x00, 0x90, 69,  93,   0x30, 0x80, 69,   0,
                      0x00, 0x90, 60,   93, 0x2F, 0x80, 60,   0,   0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(file.value(), join({header(2), chunk("MTrk", tempo), chunk("MTrk", voice)}));
}

// The notes of the tracks after the tempo track: (first tick, last tick
// + 1, key) for each, by track, read from the file's events.
std::vector<std::vector<std::array<std::uint64_t, 3>>> trackNotes(const Bytes& file) {
    std::vector<std::vector<std::array<std::uint64_t, 3>>> tracks;
    std::size_t at = 14;  // past the header chunk
    for (bool tempoTrack = true; at + 8 <= file.size(); tempoTrack = false) {
        const std::size_t size = std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                                 std::size_t{file[at + 6]} << 8 | file[at + 7];
        const std::size_t end = at + 8 + size;
        std::vector<std::array<std::uint64_t, 3>> notes;
        std::uint64_t tick = 0;
        for (at += 8; at < end;) {
            std::uint64_t delta = 0;
            do {
                delta = delta << 7 | (file[at] & 0x7F);
            } while (file[at++] & 0x80);
            tick += delta;
            const std::uint8_t status = file[at++];
            if (status == 0xFF) {
                at += 2 + file[at + 1];  // a meta event: its type, length and data
            } else if ((status & 0xF0) == 0x90) {
                notes.push_back({tick, 0, file[at]});
                at += 2;
            } else if ((status & 0xF0) == 0x80) {
                for (auto& note : notes) {
                    if (note[2] == file[at] && note[1] == 0) {
                        note[1] = tick;
                    }
                }
                at += 2;
            } else {
                at += (status & 0xF0) == 0xC0 ? 1 : 2;
            }
        }
        if (!tempoTrack) {
            tracks.push_back(notes);
        }
    }
    return tracks;
}

TEST(MidiFile, NotesThatSoundAsOneAreOne) {
    using Notes = std::vector<std::vector<std::array<std::uint64_t, 3>>>;

    struct Case {
        const char* name;
        const char* score;
        Notes notes;
    };

    const std::vector<Case> cases = {
        {"a note held past 255 ticks", "W 0 0 M", {{{0, 384, 60}}}},
        {"equal notes over a bar line", "Q 0 M 0 0 M", {{{0, 144, 60}}}},
        {"a gap keeps them two", "Q 0' 0 M", {{{0, 47, 60}, {48, 96, 60}}}},
        {"into a replay", "P01 Q 0 M R01", {{{0, 96, 60}}}},
        // Voice 2 goes on in the slot of voice 1: the sound is voice 1's note.
        {"another voice in the same slot", "Q 0 M Z2 V2 Q 0 M", {{{0, 96, 60}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Bytes> file = midiOf(c.score);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(trackNotes(file.value()), c.notes);
    }
}

TEST(MidiFile, TimeSignaturesWhereTheMeasuresChange) {
    // 3/4, 3/4 again (no event), 3/8, a measure of a quarter triplet (32
    // ticks: none), then 4/4.
    const Result<Bytes> file = midiOf("H. 0 M 0 M I. 0 0 M Q: 0 M W 0 M");
    ASSERT_TRUE(file.ok());
    std::vector<std::pair<int, int>> signatures;
    const Bytes& bytes = file.value();
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0x58 && bytes[i + 2] == 0x04) {
            signatures.emplace_back(bytes[i + 3], 1 << bytes[i + 4]);
        }
    }
    EXPECT_EQ(signatures, (std::vector<std::pair<int, int>>{{3, 4}, {3, 8}, {4, 4}}));
}

TEST(MidiFile, ASongLongerThanADeltaTimeIsRefused) {
    std::string score = "P01 =02 NH\n";
    std::string measure = "W:. 0" + std::string(254, '$') + " M\n";
    for (int i = 0; i < 35; ++i) {
        score += measure;
    }
    for (int i = 0; i < 140; ++i) {
        score += "R01 ";
    }
    const Result<Bytes> file = midiOf(score);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().detail,
              "the song lasts 281887200 ticks, more than a MIDI file can count (268435455)");
}

struct MappingCase {
    std::uint8_t voice, slot, pitch;
    bool noise;
    std::uint8_t channel, key, pan;
};

TEST(MidiMapping, ChannelKeyAndPan) {
    const MappingCase cases[] = {
        {0, 0, 46, false, 0, 69, 0},    // A4 is note 69, on the voice's channel
        {4, 3, 1, false, 4, 24, 127},   // C1, right
        {2, 2, 72, false, 2, 95, 127},  // B6
        {1, 1, 73, false, 9, 35, 0},    // a fixed pitch is a drum
        {1, 1, 88, true, 9, 49, 0},     // on any waveform
        {3, 0, 37, true, 9, 40, 0},     // noise, C4 to B4: Electric Snare
        {3, 0, 12, true, 9, 35, 0},     // noise, B1
        {3, 0, 13, true, 9, 36, 0},     // noise, C2
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(int{c.pitch});
        WaveDefinition wave = defaultWaveDefinitions[0];
        wave[0] = c.noise ? 0 : 1;
        const MidiVoiceNote note = midiVoiceNote(c.voice, c.slot, c.pitch, 0, wave);
        EXPECT_EQ(note.channel, c.channel);
        EXPECT_EQ(note.key, c.key);
        EXPECT_EQ(note.pan, c.pan);
    }
}

TEST(MidiMapping, ProgramsByLetterAndVelocityByLevel) {
    const std::uint8_t programs[waveCount] = {0, 16, 71, 73, 68};
    for (std::uint8_t wave = 0; wave < waveCount; ++wave) {
        EXPECT_EQ(midiVoiceNote(0, 0, 37, wave, defaultWaveDefinitions[wave]).program,
                  programs[wave]);
    }
    WaveDefinition level = defaultWaveDefinitions[0];
    for (const auto& [given, velocity] : {std::pair{0, 1}, {7, 59}, {15, 127}}) {
        level[9] = static_cast<std::uint8_t>(given);
        EXPECT_EQ(midiVoiceNote(0, 0, 37, 0, level).velocity, velocity);
    }
}

}  // namespace
}  // namespace quintora
