#include "midi/midi_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <string>
#include <utility>

#include "midi/midi_mapping.h"

namespace quintora {

namespace {

// One word in the unit of both clocks (1/21168 µs): 10^6 / 11025 x 21168.
constexpr std::int64_t unitsPerWord = 1920000;
// One tick at the tempo T (µs a quarter) lasts T / 48 µs: T x 441 units.
constexpr std::int64_t unitsPerTempoStep = midiTimeUnitsPerMicrosecond / midiTicksPerQuarter;
// Checkpoints of the tempo lie at most this far apart, so that the tempo
// chosen for the stretch between two keeps the error within the bound.
constexpr std::uint32_t longestStretch = midiTicksPerQuarter;
constexpr std::int64_t largestTempo = 0xFFFFFF;

// An event of a track at its tick; within a tick, lower `order` first (a
// note ends before the next begins, a control before its note).
struct TrackEvent {
    std::uint64_t tick = 0;
    std::uint8_t order = 0;
    std::array<std::uint8_t, 7> bytes{};
    std::uint8_t size = 0;
};

TrackEvent event(std::uint64_t tick, std::uint8_t order,
                 std::initializer_list<std::uint8_t> bytes) {
    TrackEvent made;
    made.tick = tick;
    made.order = order;
    std::copy(bytes.begin(), bytes.end(), made.bytes.begin());
    made.size = static_cast<std::uint8_t>(bytes.size());
    return made;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putDelta(std::vector<std::uint8_t>& out, std::uint64_t delta) {
    std::array<std::uint8_t, 4> groups{};
    int count = 0;
    do {
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(delta & 0x7F);
        delta >>= 7;
    } while (delta != 0 && count < 4);
    while (count-- > 0) {
        const std::uint8_t more = count > 0 ? 0x80 : 0;
        out.push_back(static_cast<std::uint8_t>(groups[static_cast<std::size_t>(count)] | more));
    }
}

// An "MTrk" chunk: its events in order of time, an optional name first and
// the end of the track at `endTick`, no earlier than its last event.
void putTrack(std::vector<std::uint8_t>& out, std::vector<TrackEvent>& events,
              const std::string& name, std::uint64_t endTick) {
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    if (!name.empty()) {
        body.insert(body.end(), {0x00, 0xFF, 0x03, static_cast<std::uint8_t>(name.size())});
        body.insert(body.end(), name.begin(), name.end());
    }
    std::uint64_t at = 0;
    for (const TrackEvent& e : events) {
        putDelta(body, e.tick - at);
        at = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.begin() + e.size);
    }
    putDelta(body, std::max(endTick, at) - at);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putBigEndian(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// The time signature a measure of `ticks` plainly has: n quarters, else n
// eighths, else n sixteenths; none when that leaves a remainder or more
// than 255 beats. {numerator, log2 of the denominator}.
std::array<std::uint8_t, 2> timeSignature(std::uint32_t ticks) {
    for (std::uint8_t power = 2; power <= 4; ++power) {
        const std::uint32_t beat = 192u >> power;
        if (ticks % beat == 0 && ticks / beat >= 1 && ticks / beat <= 255) {
            return {static_cast<std::uint8_t>(ticks / beat), power};
        }
    }
    return {0, 0};
}

// The tempo track. The player's time of a tick is exact in units; the
// file's is the sum of its ticks at the tempo in force. At every part start,
// note start and quarter of a part the tempo kept so far is checked: while
// the file's time at the next checkpoint stays within the bound it stays,
// else a new tempo aims at that checkpoint's time exactly. Since no two
// checkpoints are more than a quarter apart, the rounding of a tempo to
// whole µs moves the time there by half a µs at most, and between two
// checkpoints both clocks run evenly, so the bound holds at every tick.
std::vector<TrackEvent> tempoEvents(const ScoreMap& map,
                                    const std::vector<std::uint64_t>& partTick) {
    std::vector<TrackEvent> events;
    std::int64_t tempo = -1;  // none yet
    std::int64_t fileTime = 0;
    std::vector<std::uint32_t> checkpoints;
    const auto setTempo = [&](std::uint64_t tick, std::int64_t value) {
        tempo = value;
        events.push_back(
            event(tick, 1,
                  {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(value >> 16),
                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}));
    };
    std::array<std::uint8_t, 2> signature{0, 0};
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const MapPart& part = map.parts()[p];
        for (const MapMeasure& measure : map.measuresOf(part)) {
            const std::array<std::uint8_t, 2> plain = timeSignature(measure.ticks);
            if (plain[0] != 0 && plain != signature) {
                signature = plain;
                const auto clocks = static_cast<std::uint8_t>(96u >> plain[1]);
                events.push_back(event(partTick[p] + measure.startTick, 0,
                                       {0xFF, 0x58, 0x04, plain[0], plain[1], clocks, 8}));
            }
        }
        if (part.ticks == 0) {
            continue;
        }
        checkpoints.clear();
        for (const MapNote& note : map.notesOf(part)) {
            checkpoints.push_back(note.startTick);
        }
        for (std::uint64_t t = 0; t <= part.ticks; t += longestStretch) {
            checkpoints.push_back(static_cast<std::uint32_t>(t));
        }
        checkpoints.push_back(static_cast<std::uint32_t>(part.ticks));
        std::sort(checkpoints.begin(), checkpoints.end());
        checkpoints.erase(std::unique(checkpoints.begin(), checkpoints.end()), checkpoints.end());
        const auto playerTime = [&](std::uint64_t tick) {
            return static_cast<std::int64_t>(part.start + tick * part.wordsPerTick) * unitsPerWord;
        };
        for (std::size_t c = 0; c + 1 < checkpoints.size(); ++c) {
            const std::int64_t ticks = checkpoints[c + 1] - checkpoints[c];
            const std::int64_t target = playerTime(checkpoints[c + 1]);
            const std::int64_t kept = fileTime + ticks * tempo * unitsPerTempoStep;
            if (tempo < 0 || std::abs(kept - target) > midiTimeErrorBound) {
                const std::int64_t step = ticks * unitsPerTempoStep;
                const std::int64_t aimed = (2 * (target - fileTime) + step) / (2 * step);
                const std::int64_t value = std::clamp<std::int64_t>(aimed, 1, largestTempo);
                if (value != tempo) {
                    setTempo(partTick[p] + checkpoints[c], value);
                }
            }
            fileTime += ticks * tempo * unitsPerTempoStep;
        }
    }
    if (tempo < 0) {
        // No sound: the tempo of the first part, as a listener would read it.
        const std::uint32_t wordsPerTick = map.parts().empty() ? 160 : map.parts()[0].wordsPerTick;
        const std::int64_t tick = wordsPerTick * unitsPerWord;
        setTempo(0, std::clamp<std::int64_t>((tick + unitsPerTempoStep / 2) / unitsPerTempoStep, 1,
                                             largestTempo));
    }
    return events;
}

}  // namespace

Result<std::vector<std::uint8_t>> writeMidiFile(const ScoreMap& map, const WaveDefinitions& waves) {
    std::vector<std::uint64_t> partTick;
    partTick.reserve(map.parts().size());
    std::uint64_t songTicks = 0;
    for (const MapPart& part : map.parts()) {
        partTick.push_back(songTicks);
        songTicks += part.ticks;
    }
    if (songTicks > midiTickLimit) {
        return deviceError("the song lasts " + std::to_string(songTicks) +
                           " ticks, more than a MIDI file can count (" +
                           std::to_string(midiTickLimit) + ")");
    }

    std::array<std::vector<TrackEvent>, waveCount> voices;
    std::array<std::int16_t, waveCount> program{-1, -1, -1, -1, -1};
    std::array<std::int16_t, waveCount> pan{-1, -1, -1, -1, -1};
    // Per output slot: the track and place of the end of its latest note.
    std::array<std::pair<std::size_t, std::size_t>, waveCount> lastEnd{};
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        for (const MapNote& note : map.notesOf(map.parts()[p])) {
            const NoteEvent heard = map.noteEvent(p, note);
            if (heard.pitch == 0) {
                continue;
            }
            const std::size_t slot = heard.slot % waveCount;
            if (heard.continues) {
                // The player holds the note it goes on with: that note ends later.
                const auto [track, at] = lastEnd[slot];
                assert(at < voices[track].size());  // a note before it sounded in its slot
                voices[track][at].tick = partTick[p] + note.startTick + note.ticks;
                continue;
            }
            const std::uint8_t voice = heard.voice % waveCount;
            const MidiVoiceNote midi = midiVoiceNote(voice, heard.slot, heard.pitch, heard.wave,
                                                     waves[heard.wave % waveCount]);
            std::vector<TrackEvent>& track = voices[voice];
            const std::uint64_t start = partTick[p] + note.startTick;
            if (midi.channel != percussionChannel) {
                if (program[voice] != midi.program) {
                    program[voice] = midi.program;
                    track.push_back(event(
                        start, 1, {static_cast<std::uint8_t>(0xC0 | midi.channel), midi.program}));
                }
                if (pan[voice] != midi.pan) {
                    pan[voice] = midi.pan;
                    track.push_back(event(
                        start, 1, {static_cast<std::uint8_t>(0xB0 | midi.channel), 10, midi.pan}));
                }
            }
            track.push_back(
                event(start, 2,
                      {static_cast<std::uint8_t>(0x90 | midi.channel), midi.key, midi.velocity}));
            lastEnd[slot] = {voice, track.size()};
            track.push_back(event(start + note.ticks, 0,
                                  {static_cast<std::uint8_t>(0x80 | midi.channel), midi.key, 0}));
        }
    }

    std::vector<TrackEvent> tempo = tempoEvents(map, partTick);
    const auto soundingVoices = static_cast<std::uint16_t>(
        std::count_if(voices.begin(), voices.end(), [](const auto& v) { return !v.empty(); }));

    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
    putBigEndian(out, 1u + soundingVoices, 2);
    putBigEndian(out, midiTicksPerQuarter, 2);
    putTrack(out, tempo, {}, songTicks);
    for (std::size_t v = 0; v < voices.size(); ++v) {
        if (!voices[v].empty()) {
            putTrack(out, voices[v], "Voice " + std::to_string(v + 1), 0);
        }
    }
    return out;
}

}  // namespace quintora
