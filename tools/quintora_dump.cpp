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
#include <string_view>
#include <vector>

#include "compiler/score_map.h"
#include "driver/program_arguments.h"
#include "driver/run_program.h"
#include "score/sound_format.h"
#include "tables/sound_tables.h"

namespace quintora {
namespace {

std::string waveName(std::uint8_t wave) {
    if (wave < waveCount) {
        return std::string(1, static_cast<char>('A' + wave));
    }
    return std::to_string(wave);
}

// Once a write to standard output failed, the rest of the listing would be
// lost as well: it stops there (the driver says why), not after gigabytes.
bool outputFailed() {
    return std::ferror(stdout) != 0;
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
        if (outputFailed()) {
            return;
        }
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
        if (outputFailed()) {
            break;
        }
    }
    return RenderOutcome::Finished;
}

// --map: the score map, one line per record (docs/man/quintora-dump.1 is
// its definition). Fields are "key=value", in a fixed order; a text range is
// "text=LINE:COLUMN-LINE:COLUMN bytes=FROM-TO", the end excluded.
void printRange(const TextRange& range) {
    std::printf(" text=%" PRIu32 ":%" PRIu32 "-%" PRIu32 ":%" PRIu32 " bytes=%" PRIu32 "-%" PRIu32,
                range.from.line, range.from.column, range.to.line, range.to.column, range.from.byte,
                range.to.byte);
}

// A label's bytes, with what could break the line or the field escaped.
std::string shownName(std::string_view name) {
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

void printLabel(const ScoreMap& map, std::uint32_t index) {
    const MapLabel& label = map.labels()[index];
    std::printf("label index=%" PRIu32 " measure=%" PRIu32 " name=%s", index, label.measure,
                shownName(map.labelName(label)).c_str());
    printRange(label.text);
    std::printf("\n");
}

RenderOutcome printMap(const CompiledScore&, const SoundTables&, const ScoreMap& map) {
    std::printf("map words=%" PRIu64 " parts=%zu measures=%zu notes=%zu events=%" PRIu64
                " labels=%zu references=%zu\n",
                map.totalWords(), map.parts().size(), map.measures().size(), map.notes().size(),
                map.noteEventCount(), map.labels().size(), map.references().size());
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const MapPart& part = map.parts()[p];
        std::printf("part index=%" PRIu32 " header=%" PRIu32 " id=%02X number=%" PRIu32
                    " start=%" PRIu64 " words=%" PRIu64 " ticks=%" PRIu64
                    " tempo=%d unit=%d waves=",
                    p, part.header, part.id, part.number, part.start, part.words, part.ticks,
                    part.tempo, part.tempoUnit);
        for (const std::uint8_t wave : part.waves) {
            std::printf("%s", waveName(wave).c_str());
        }
        std::printf(" owner=%" PRIu32, part.owner);
        printRange(part.text);
        std::printf("\n");
        for (std::uint32_t r = 0; r < map.references().size(); ++r) {
            const MapReference& reference = map.references()[r];
            if (reference.part == p) {
                std::printf("reference index=%" PRIu32 " id=%02X target=%" PRIu32 " part=%" PRIu32,
                            r, reference.id, reference.target, reference.part);
                printRange(reference.text);
                std::printf("\n");
            }
        }
        for (const MapMeasure& measure : map.measuresOf(part)) {
            const auto index = static_cast<std::uint32_t>(&measure - map.measures().data());
            std::printf("measure index=%" PRIu32 " part=%" PRIu32 " start=%" PRIu64
                        " words=%" PRIu64 " ticks=%" PRIu32,
                        index, p, map.startOf(part, measure),
                        std::uint64_t{measure.ticks} * part.wordsPerTick, measure.ticks);
            printRange(measure.text);
            std::printf("\n");
            if (measure.label != noIndex) {
                printLabel(map, measure.label);
            }
            for (std::uint32_t n = measure.firstNote; n < measure.endNote; ++n) {
                const NoteEvent event = map.noteEvent(p, map.notes()[n]);
                std::printf("note part=%" PRIu32 " measure=%" PRIu32 " voice=%d slot=%d pitch=%s",
                            event.part, event.measure, event.voice + 1, event.slot,
                            pitchName(event.pitch).c_str());
                if (event.pitch <= 72) {
                    std::printf(" semitone=%d", event.pitch);
                } else {
                    std::printf(" semitone=-");
                }
                std::printf(" hz=%.3f wave=%s start=%" PRIu64 " words=%" PRIu32,
                            pitchFrequency(event.pitch), waveName(event.wave).c_str(), event.start,
                            event.words);
                printRange(event.text);
                std::printf(" continues=%d\n", event.continues ? 1 : 0);
                if (outputFailed()) {
                    return RenderOutcome::Finished;
                }
            }
            if (outputFailed()) {
                return RenderOutcome::Finished;
            }
        }
        if (outputFailed()) {
            return RenderOutcome::Finished;
        }
    }
    return RenderOutcome::Finished;
}

}  // namespace
}  // namespace quintora

int main(int argc, char** argv) {
    bool listMap = false;
    quintora::ProgramSetup setup;
    setup.name = "quintora-dump";
    setup.argumentCount = 2;
    setup.usage = "quintora-dump [--map] [--] SCORE";
    setup.showBannerAndEcho = false;
    // "--map" first, then "--" before a score whose name begins with dashes.
    setup.takeOptions =
        [&listMap](
            const std::vector<std::string>& all) -> quintora::Result<std::vector<std::string>> {
        if (all.empty()) {
            return all;
        }
        std::size_t i = 1;
        if (i < all.size() && all[i] == "--map") {
            listMap = true;
            ++i;
        }
        const bool dashes = i < all.size() && all[i] == "--";
        if (dashes) {
            ++i;
        }
        for (std::size_t after = i + 1; !dashes && after < all.size(); ++after) {
            if (all[after] == "--map") {
                return quintora::optionAfterScore(all[after]);
            }
        }
        std::vector<std::string> rest{all[0]};
        rest.insert(rest.end(), all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
        return rest;
    };
    setup.useScore = [&listMap](const quintora::CompiledScore& score,
                                const quintora::SoundTables& tables,
                                const quintora::ScoreMap& map) {
        return listMap ? quintora::printMap(score, tables, map)
                       : quintora::printPartList(score, tables, map);
    };
    return quintora::runProgram(argc, argv, setup);
}
