#include "audio/voice_mixer.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "audio/wave_output.h"

namespace quintora {

namespace {

constexpr int slotCount = 5;

// Samples a frame lasts: samples per tick for the tempo, times ticks, times
// the tempo unit. At most 106 * 255 * 16 = 432,480.
std::uint32_t frameSamples(const SoundTables& tables, const PartHeader& header,
                           const Frame& frame) {
    return std::uint32_t{tables.tempoTable[header.tempo]} * frame.duration * header.tempoUnit;
}

// The five oscillators. Phases live for the whole score; tables change per
// part, increments per frame.
struct Oscillators {
    std::array<std::uint16_t, slotCount> phase{};
    std::array<std::uint16_t, slotCount> increment{};
    std::array<const std::int8_t*, slotCount> table{};

    // Mixes `count` samples into `out`. Every phase advances before any
    // sample is read, so a frame's first sample is already at the advanced
    // phase. The channel sums are 8-bit and wrap, as the output format asks.
    void mix(std::uint16_t* out, std::uint32_t count) {
        // Local copies let the compiler keep everything in registers.
        std::uint16_t p0 = phase[0], p1 = phase[1], p2 = phase[2], p3 = phase[3], p4 = phase[4];
        const std::uint16_t i0 = increment[0], i1 = increment[1], i2 = increment[2],
                            i3 = increment[3], i4 = increment[4];
        const std::int8_t *t0 = table[0], *t1 = table[1], *t2 = table[2], *t3 = table[3],
                          *t4 = table[4];
        for (std::uint32_t n = 0; n < count; ++n) {
            p0 = static_cast<std::uint16_t>(p0 + i0);  // modulo 65536
            p1 = static_cast<std::uint16_t>(p1 + i1);
            p2 = static_cast<std::uint16_t>(p2 + i2);
            p3 = static_cast<std::uint16_t>(p3 + i3);
            p4 = static_cast<std::uint16_t>(p4 + i4);
            // The high byte of a phase is the point in the 256-sample table.
            const auto left = static_cast<std::uint8_t>(t0[p0 >> 8] + t1[p1 >> 8] + 128);
            const auto right =
                static_cast<std::uint8_t>(t2[p2 >> 8] + t3[p3 >> 8] + t4[p4 >> 8] + 128);
            out[n] = static_cast<std::uint16_t>(right << 8 | left);
        }
        phase = {p0, p1, p2, p3, p4};
    }
};

}  // namespace

RenderOutcome renderScore(const ScoreArena& arena, const SoundTables& tables, WaveOutput& output) {
    std::uint16_t* block = output.submitBlock(nullptr, 0);
    std::uint32_t written = 0;  // words in `block`
    Oscillators oscillators;
    std::uint32_t headerOffset = 0;  // the list head
    do {
        const PartHeader header = arena.header(headerOffset);
        for (int s = 0; s < slotCount; ++s) {
            assert(header.waves[s] < waveCount);
            oscillators.table[s] = tables.waveTables.data() + header.waves[s] * waveTableLength;
        }
        for (std::uint32_t frameOffset = header.frames;; frameOffset += frameSize) {
            const Frame frame = arena.frame(frameOffset);
            if (frame.duration == 0) {
                break;  // the terminator
            }
            for (int s = 0; s < slotCount; ++s) {
                assert(frame.pitch[s] < pitchTableSize);
                oscillators.increment[s] = tables.pitchTable[frame.pitch[s]];
            }
            // Mix in runs up to the end of the block, so the full-block test
            // leaves the per-sample loop; a block is handed over the moment
            // its last word is written, as with a test per sample.
            for (std::uint32_t left = frameSamples(tables, header, frame); left > 0;) {
                const std::uint32_t run =
                    std::min(left, static_cast<std::uint32_t>(blockWords) - written);
                oscillators.mix(block + written, run);
                written += run;
                left -= run;
                if (written == static_cast<std::uint32_t>(blockWords)) {
                    block = output.submitBlock(block, blockWords);
                    if (block == nullptr) {
                        return RenderOutcome::KeyAbort;
                    }
                    written = 0;
                }
            }
        }
        headerOffset = header.next;
    } while (headerOffset != 0);
    block = output.submitBlock(block, static_cast<std::int32_t>(written));
    if (block == nullptr) {
        return RenderOutcome::KeyAbort;
    }
    output.submitBlock(block, -1);
    if (output.keyAborted()) {
        return RenderOutcome::KeyAbort;
    }
    return RenderOutcome::Finished;
}

std::uint64_t scoreLengthInWords(const ScoreArena& arena, const SoundTables& tables) {
    std::uint64_t words = 0;
    std::uint32_t headerOffset = 0;
    do {
        const PartHeader header = arena.header(headerOffset);
        for (std::uint32_t frameOffset = header.frames;; frameOffset += frameSize) {
            const Frame frame = arena.frame(frameOffset);
            if (frame.duration == 0) {
                break;
            }
            words += frameSamples(tables, header, frame);
        }
        headerOffset = header.next;
    } while (headerOffset != 0);
    return words;
}

}  // namespace quintora
