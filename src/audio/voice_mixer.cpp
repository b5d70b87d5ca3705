#include "audio/voice_mixer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>
#include <vector>

#include "audio/wave_output.h"

namespace quintora {

namespace {

constexpr std::size_t slotCount = 5;

// The five oscillators. Phases live for the whole score; tables change per
// part, increments per frame.
//
// Two choices keep the per-sample loop short. Each 16-bit phase and
// increment is held in the top half of a 32-bit word, so the 32-bit sum wraps
// exactly as the 16-bit one does and the point is simply the top byte. And at
// the start of each part, the table of each slot is laid out as ready-made
// output words, its samples already in the slot's byte:
//   - left slots 0 and 1: sample + 64 in the low byte. Two of them sum to
//     left + 128, which lies in 42..218 for samples in -43..45 (every table
//     the builder makes), so nothing ever carries into the high byte;
//   - right slots 2, 3 and 4: sample in the high byte, and slot 2 also holds
//     the 128 of the zero level. Their 16-bit sum drops the carry out of the
//     top, which is exactly the 8-bit wrap of the right channel.
// The output word is then just the sum of five looked-up words.
struct Oscillators {
    std::array<std::uint32_t, slotCount> phase{};      // 16-bit phase << 16
    std::array<std::uint32_t, slotCount> increment{};  // 16-bit increment << 16
    std::array<std::array<std::uint16_t, waveTableLength>, slotCount> words{};

    void selectTables(const SoundTables& sound, const PartHeader& header) {
        for (std::size_t s = 0; s < slotCount; ++s) {
            assert(header.waves[s] < waveCount);
            const std::int8_t* table = sound.waveTables.data() + header.waves[s] * waveTableLength;
            for (std::size_t point = 0; point < waveTableLength; ++point) {
                const int sample = table[point];
                assert(sample >= -64 && sample < 64);  // keeps the left byte from carrying
                const int word = s < 2 ? sample + 64 : sample * 256 + (s == 2 ? 0x8000 : 0);
                words[s][point] = static_cast<std::uint16_t>(word);  // modulo 65536
            }
        }
    }

    // `resting`: the slots that rest in this frame whatever it holds (bit s).
    void selectPitches(const SoundTables& sound, const Frame& frame, std::uint8_t resting = 0) {
        for (std::size_t s = 0; s < slotCount; ++s) {
            assert(frame.pitch[s] < pitchTableSize);
            const std::uint8_t pitch = (resting >> s & 1) != 0 ? 0 : frame.pitch[s];
            increment[s] = std::uint32_t{sound.pitchTable[pitch]} << 16;
        }
    }

    // Where the phases stand after `count` samples, without mixing them: a
    // phase is the sum of its increments, modulo 2^32 as in mix().
    void advance(std::uint32_t count) {
        for (std::size_t s = 0; s < slotCount; ++s) {
            phase[s] += increment[s] * count;
        }
    }

    // The point of a phase: its top byte.
    static std::size_t point(std::uint32_t phase) { return phase >> 24; }

    // Mixes `count` samples into `out`. Every phase advances before any
    // sample is read, so a frame's first sample is already at the advanced
    // phase.
    void mix(std::uint16_t* out, std::uint32_t count) {
        std::uint32_t p0 = phase[0], p1 = phase[1], p2 = phase[2], p3 = phase[3], p4 = phase[4];
        const std::uint32_t i0 = increment[0], i1 = increment[1], i2 = increment[2],
                            i3 = increment[3], i4 = increment[4];
        const std::uint16_t *w0 = words[0].data(), *w1 = words[1].data(), *w2 = words[2].data(),
                            *w3 = words[3].data(), *w4 = words[4].data();
        // Four samples per pass of the loop: the loop's own counting is then a
        // small part of the work.
#pragma GCC unroll 4
        for (std::uint32_t n = 0; n < count; ++n) {
            p0 += i0;  // modulo 2^32, which is the 16-bit phase modulo 65536
            p1 += i1;
            p2 += i2;
            p3 += i3;
            p4 += i4;
            out[n] = static_cast<std::uint16_t>(w0[point(p0)] + w1[point(p1)] + w2[point(p2)] +
                                                w3[point(p3)] + w4[point(p4)]);
        }
        phase = {p0, p1, p2, p3, p4};
    }
};

// The slots that rest in the frame at `offset`, by the plan's silences.
std::uint8_t restingSlots(const std::vector<SlotSilence>& silence, std::uint32_t offset) {
    auto after = std::upper_bound(
        silence.begin(), silence.end(), offset,
        [](std::uint32_t at, const SlotSilence& range) { return at < range.firstFrame; });
    if (after == silence.begin()) {
        return 0;
    }
    --after;
    return offset < after->endFrame ? after->slots : 0;
}

// One pass over the part list into the blocks of `output`. Words before
// `plan.from` only move the phases; words from `plan.to` on are not made.
class Pass {
public:
    Pass(const ScoreArena& arena, const SoundTables& tables, WaveOutput& output,
         const RenderPlan& plan)
        : arena_(arena), tables_(tables), output_(output), plan_(plan) {}

    std::uint16_t* block = nullptr;
    std::uint32_t written = 0;  // words in `block`
    std::uint64_t mixed = 0;    // words this pass made

    // Nothing when the pass went on to its end (or to `plan.to`); otherwise
    // the outcome of a refusal or a key press, which ends the render.
    std::optional<Result<RenderOutcome>> run() {
        if (plan_.from >= plan_.to) {
            return std::nullopt;
        }
        Oscillators oscillators;
        std::uint64_t word = 0;  // the song's word at the start of the frame
        for (const PartEntry& part : arena_.parts()) {
            if (word >= plan_.to) {
                break;
            }
            bool tablesChosen = false;
            for (const FrameEntry& entry : arena_.frames(part.header)) {
                const std::uint8_t resting =
                    plan_.silence.empty() ? 0 : restingSlots(plan_.silence, entry.offset);
                oscillators.selectPitches(tables_, entry.frame, resting);
                const std::uint32_t count = frameWords(tables_, part.header, entry.frame);
                if (word + count <= plan_.from) {
                    oscillators.advance(count);
                    word += count;
                    continue;
                }
                if (!tablesChosen) {
                    oscillators.selectTables(tables_, part.header);
                    tablesChosen = true;
                }
                std::uint32_t left = count;
                if (word < plan_.from) {
                    const auto skipped = static_cast<std::uint32_t>(plan_.from - word);
                    oscillators.advance(skipped);
                    left -= skipped;
                }
                if (word + count > plan_.to) {
                    left -= static_cast<std::uint32_t>(word + count - plan_.to);
                }
                word += count;
                // Mix in runs up to the end of the block, so the full-block test
                // leaves the per-sample loop; a block is handed over the moment
                // its last word is written, as with a test per sample.
                while (left > 0) {
                    const std::uint32_t run =
                        std::min(left, static_cast<std::uint32_t>(blockWords) - written);
                    oscillators.mix(block + written, run);
                    written += run;
                    left -= run;
                    mixed += run;
                    if (written == static_cast<std::uint32_t>(blockWords)) {
                        Result<std::uint16_t*> handed = output_.submitBlock(block, blockWords);
                        if (!handed) {
                            return handed.error();
                        }
                        if (handed.value() == nullptr) {
                            return RenderOutcome::KeyAbort;
                        }
                        block = handed.value();
                        written = 0;
                    }
                }
                if (word >= plan_.to) {
                    break;
                }
            }
        }
        return std::nullopt;
    }

private:
    const ScoreArena& arena_;
    const SoundTables& tables_;
    WaveOutput& output_;
    const RenderPlan& plan_;
};

}  // namespace

Result<RenderOutcome> renderScore(const ScoreArena& arena, const SoundTables& tables,
                                  WaveOutput& output) {
    return renderScore(arena, tables, output, RenderPlan{});
}

Result<RenderOutcome> renderScore(const ScoreArena& arena, const SoundTables& tables,
                                  WaveOutput& output, const RenderPlan& plan) {
    Result<std::uint16_t*> handed = output.submitBlock(nullptr, 0);
    if (!handed) {
        return handed.error();
    }
    Pass pass(arena, tables, output, plan);
    pass.block = handed.value();
    // Each pass of a loop computes the state at `from` afresh, the same each
    // time, so the seam sounds as the score does there. A pass that makes no
    // word ends the loop.
    do {
        pass.mixed = 0;
        if (std::optional<Result<RenderOutcome>> ended = pass.run()) {
            return *ended;
        }
    } while (plan.loop && pass.mixed > 0);
    handed = output.submitBlock(pass.block, static_cast<std::int32_t>(pass.written));
    if (!handed) {
        return handed.error();
    }
    if (handed.value() == nullptr) {
        return RenderOutcome::KeyAbort;
    }
    if (Result<std::uint16_t*> closed = output.submitBlock(handed.value(), -1); !closed) {
        return closed.error();
    }
    if (output.keyAborted()) {
        return RenderOutcome::KeyAbort;
    }
    return RenderOutcome::Finished;
}

}  // namespace quintora
