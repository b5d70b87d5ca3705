// quintora-dump SCORE: compiles the score and prints its part list for a
// person, instead of playing it. Same loading, errors and exit codes as the
// player; no banner and no echo, since standard output carries the listing.
//
// One line per header, in list order, then one line per frame it plays:
//
//   part list: 2 headers, 62 of 65536 arena bytes used
//   header @0 (list head): id 0, waves D D D D D, tempo unit 2, tempo 96, frames @16 own
//       end @16: 0 frames, 0 ticks, 0 samples, 0.000 s
//   header @22: id 0, waves D D D D D, tempo unit 2, tempo 96, frames @38 own
//       @38     48 ticks    7680 samples  C4    C3    -     -     -
//       ...
//       end @56: 3 frames, 144 ticks, 23040 samples, 2.090 s
//
// "@N" is an offset in the arena. Waves and pitches are listed by output slot
// 0 to 4 (slots 0 and 1 are the left channel). A header whose frames are not
// its own says "replays @H", H being the header whose frames it plays again.
// Samples are TempoTable[tempo] x ticks x tempo unit, at 11025 per second.
// Pitches: "-" a rest, C1 to B6 the tempered semitones 1 to 72 (A4 = 46),
// "fix73" to "fix88" the fixed pitches by number.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/run_program.h"
#include "score/sound_format.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

std::string pitchName(std::uint8_t pitch) {
    static constexpr const char* semitones[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                  "F#", "G",  "G#", "A",  "A#", "B"};
    if (pitch == 0) {
        return "-";
    }
    if (pitch <= 72) {
        const int n = pitch - 1;
        return std::string(semitones[n % 12]) + std::to_string(1 + n / 12);
    }
    // Appended rather than joined with operator+, which g++ 12 flags with a
    // false -Wrestrict warning in optimised builds.
    std::string name = pitch <= 88 ? "fix" : "?";  // "?": no frame the compiler writes
    name.append(std::to_string(pitch));
    return name;
}

std::string waveName(std::uint8_t wave) {
    if (wave < waveCount) {
        return std::string(1, static_cast<char>('A' + wave));
    }
    return std::to_string(wave);
}

void printFrames(const ScoreArena& arena, const PartHeader& header, const SoundTables& tables) {
    std::uint64_t frames = 0;
    std::uint64_t ticks = 0;
    std::uint64_t samples = 0;
    std::uint32_t end = header.frames;  // where the list's terminator stands
    for (const FrameEntry& entry : arena.frames(header)) {
        end = entry.offset + frameSize;
        const Frame& frame = entry.frame;
        const std::uint64_t length = frameWords(tables, header, frame);
        std::printf("    @%-6" PRIu32 "%3d ticks %7" PRIu64 " samples ", entry.offset,
                    frame.duration, length);
        // Fixed columns, one per slot, so that a voice can be followed down.
        for (std::size_t slot = 0; slot + 1 < frame.pitch.size(); ++slot) {
            std::printf(" %-5s", pitchName(frame.pitch[slot]).c_str());
        }
        std::printf(" %s\n", pitchName(frame.pitch.back()).c_str());
        ++frames;
        ticks += frame.duration;
        samples += length;
    }
    std::printf("    end @%" PRIu32 ": %" PRIu64 " frames, %" PRIu64 " ticks, %" PRIu64
                " samples, %.3f s\n",
                end, frames, ticks, samples, static_cast<double>(samples) / sampleRate);
}

RenderOutcome printPartList(const CompiledScore& score, const SoundTables& tables,
                            const ScoreMap&) {
    const ScoreArena& arena = score.arena;
    const std::vector<PartEntry> list(arena.parts().begin(), arena.parts().end());
    // The slot reserved after the last close is never filled: it is not used.
    std::printf("part list: %zu headers, %" PRIu32 " of %zu arena bytes used\n", list.size(),
                arena.nextHeaderSlot, arenaSize);
    for (const PartEntry& part : list) {
        const PartHeader& h = part.header;
        std::printf("header @%" PRIu32 "%s: id %d, waves", part.offset,
                    part.offset == 0 ? " (list head)" : "", h.id);
        for (std::uint8_t wave : h.waves) {
            std::printf(" %s", waveName(wave).c_str());
        }
        std::printf(", tempo unit %d, tempo %d, frames @%" PRIu32, h.tempoUnit, h.tempo, h.frames);
        // A part's own frames follow its header slot; any other list is the
        // one of the part that "R" named.
        if (h.frames == part.offset + partHeaderSize) {
            std::printf(" own\n");
        } else {
            const PartEntry* owner = nullptr;
            for (const PartEntry& other : list) {
                if (other.header.frames == h.frames &&
                    other.header.frames == other.offset + partHeaderSize) {
                    owner = &other;
                    break;
                }
            }
            if (owner != nullptr) {
                std::printf(" replays @%" PRIu32 "\n", owner->offset);
            } else {
                std::printf(" replays\n");
            }
        }
        printFrames(arena, h, tables);
    }
    return RenderOutcome::Finished;
}

}  // namespace
}  // namespace quintora

int main(int argc, char** argv) {
    quintora::ProgramSetup setup;
    setup.name = "quintora-dump";
    setup.argumentCount = 2;
    setup.usage = "quintora-dump SCORE";
    setup.showBannerAndEcho = false;
    setup.useScore = quintora::printPartList;
    return quintora::runProgram(argc, argv, setup);
}
