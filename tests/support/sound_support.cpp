#include "support/sound_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "compiler/score_map_builder.h"
#include "driver/score_text.h"

namespace quintora::testing {

ArenaBuilder::ArenaBuilder() : arena_(std::make_unique<ScoreArena>()) {
    arena_->writeHeader(0, PartHeader{0, 0, {3, 3, 3, 3, 3}, 2, 96, 16});
    arena_->bytes[16] = 0;
}

void ArenaBuilder::link(std::uint32_t header, const PartHeader& contents) {
    arena_->writeHeader(header, contents);
    arena_->setNext(last_, header);
    last_ = header;
}

std::uint32_t ArenaBuilder::addPart(std::array<std::uint8_t, 5> waves, std::uint8_t tempoUnit,
                                    std::uint8_t tempo, const std::vector<FrameSpec>& frames) {
    const std::uint32_t header = cursor_;
    const std::uint32_t first = header + partHeaderSize;
    std::uint32_t at = first;
    for (const FrameSpec& f : frames) {
        arena_->bytes.at(at) = f.duration;
        for (std::size_t s = 0; s < 5; ++s) {
            arena_->bytes.at(at + 1 + s) = f.pitch[s];
        }
        at += frameSize;
    }
    arena_->bytes.at(at) = 0;  // the terminator
    cursor_ = at + frameSize;
    link(header, PartHeader{0, 0, waves, tempoUnit, tempo, first});
    return first;
}

void ArenaBuilder::addReference(std::array<std::uint8_t, 5> waves, std::uint8_t tempoUnit,
                                std::uint8_t tempo, std::uint32_t frames) {
    const std::uint32_t header = cursor_;
    arena_->bytes.at(header + partHeaderSize) = 0;  // its own, unused, empty list
    cursor_ = header + partHeaderSize + frameSize;
    link(header, PartHeader{0, 0, waves, tempoUnit, tempo, frames});
}

CompiledText::CompiledText(std::string_view score) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(score.data());
    const std::vector<std::uint8_t> text =
        makeScoreText(std::span<const std::uint8_t>(raw, score.size()));
    try {
        MappedScore mapped = compileScoreWithMap(text);
        this->score = std::move(mapped.score);
        map = std::move(mapped.map);
    } catch (const CompileError& error) {
        ADD_FAILURE() << "compile error " << errorNumber(error.code) << " at " << error.line << ":"
                      << error.column;
        this->score = std::make_unique<CompiledScore>();
        map = std::make_unique<ScoreMap>();
    }
}

const SoundTables& defaultTables() {
    static const SoundTables tables = [] {
        SoundTables t;
        buildSoundTables(defaultWaveDefinitions, t);
        return t;
    }();
    return tables;
}

std::vector<std::uint16_t> modelWords(const ScoreArena& arena, const SoundTables& tables) {
    std::vector<std::uint16_t> words;
    std::array<unsigned, 5> phase{};
    std::uint32_t h = 0;
    do {
        const PartHeader header = arena.header(h);
        for (std::uint32_t f = header.frames; arena.bytes.at(f) != 0; f += frameSize) {
            const Frame frame = arena.frame(f);
            const unsigned count =
                unsigned{tables.tempoTable[header.tempo]} * frame.duration * header.tempoUnit;
            for (unsigned n = 0; n < count; ++n) {
                std::array<int, 5> t{};
                for (std::size_t s = 0; s < 5; ++s) {
                    phase[s] = (phase[s] + tables.pitchTable[frame.pitch[s]]) % 65536;
                }
                for (std::size_t s = 0; s < 5; ++s) {
                    t[s] = tables.waveTables[header.waves[s] * 256u + phase[s] / 256];
                }
                const int left = ((t[0] + t[1] + 128) % 256 + 256) % 256;
                const int right = ((t[2] + t[3] + t[4] + 128) % 256 + 256) % 256;
                words.push_back(static_cast<std::uint16_t>(right * 256 + left));
            }
        }
        h = header.next;
    } while (h != 0);
    return words;
}

std::uint64_t modelLength(const ScoreArena& arena, const SoundTables& tables) {
    std::uint64_t words = 0;
    std::uint32_t h = 0;
    do {
        const PartHeader header = arena.header(h);
        for (std::uint32_t f = header.frames; arena.bytes.at(f) != 0; f += frameSize) {
            words +=
                std::uint64_t{tables.tempoTable[header.tempo]} * arena.bytes[f] * header.tempoUnit;
        }
        h = header.next;
    } while (h != 0);
    return words;
}

Rendered renderThroughTestDevice(const ScoreArena& arena, const SoundTables& tables,
                                 TestDeviceOptions options) {
    TestWaveDevice device(options);
    NoKeyboard keyboard;
    Rendered result;
    {
        WaveOutput output(device, keyboard);
        Result<RenderOutcome> outcome = renderScore(arena, tables, output);
        if (outcome) {
            result.outcome = outcome.value();
        } else {
            ADD_FAILURE() << "the render failed: " << outcome.error().detail;
            result.outcome = RenderOutcome::KeyAbort;
        }
    }
    result.words = device.words();
    result.calls = device.callsWithoutWait();
    return result;
}

std::uint64_t renderKeepingNothing(const ScoreArena& arena, const SoundTables& tables,
                                   const RenderPlan& plan) {
    TestDeviceOptions options;
    options.recordCalls = false;
    options.keepWords = false;
    TestWaveDevice device(options);
    NoKeyboard keyboard;
    {
        WaveOutput output(device, keyboard);
        if (!renderScore(arena, tables, output, plan)) {
            std::abort();  // the device refuses nothing
        }
    }
    return device.framesPlayed();
}

}  // namespace quintora::testing
