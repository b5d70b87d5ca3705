#include "part_list_check.h"

#include <bitset>
#include <cstdint>
#include <memory>

namespace quintora {

namespace {

bool validPitch(std::uint8_t pitch) {
    return pitch <= 71 || (pitch >= 73 && pitch <= 88);
}

bool validTempoUnit(std::uint8_t unit) {
    return unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16;
}

std::string at(const char* what, std::uint32_t offset) {
    return std::string(what) + " at offset " + std::to_string(offset);
}

// The frame list at `offset`, up to and including its terminator.
std::string checkFrames(const ScoreArena& arena, std::uint32_t offset) {
    // Frames are 6 bytes apart, so the walk leaves the arena after at most
    // arenaSize / 6 steps: no separate bound is needed against a loop.
    for (std::uint32_t f = offset;; f += frameSize) {
        if (f > arenaSize - frameSize) {
            return at("frame list runs out of the arena (no terminator), list", offset);
        }
        const Frame frame = arena.frame(f);
        if (frame.duration == 0) {
            return {};
        }
        if (frame.duration == 0xFF) {
            return at("frame duration 255", f);
        }
        for (std::uint8_t pitch : frame.pitch) {
            if (!validPitch(pitch)) {
                return at(("pitch index " + std::to_string(pitch)).c_str(), f);
            }
        }
    }
}

std::string checkHeader(const PartHeader& h, std::uint32_t offset) {
    for (std::uint8_t wave : h.waves) {
        if (wave >= waveCount) {
            return at(("wave " + std::to_string(wave) + " in header").c_str(), offset);
        }
    }
    if (h.tempo < 1 || h.tempo > 127) {
        return at(("tempo " + std::to_string(h.tempo) + " in header").c_str(), offset);
    }
    if (!validTempoUnit(h.tempoUnit)) {
        return at(("tempo unit " + std::to_string(h.tempoUnit) + " in header").c_str(), offset);
    }
    return {};
}

std::string checkPartList(const ScoreArena& arena) {
    const PartHeader head = arena.header(0);
    if (head.id != 0 || head.tempoUnit != 2 || head.tempo != 96 || head.frames != 16 ||
        arena.bytes[16] != 0) {
        return "list head is not the empty initial part";
    }
    for (std::uint8_t wave : head.waves) {
        if (wave != 3) {
            return "list head waves are not the initial waveform";
        }
    }
    if (head.next == 0) {
        return "no part follows the list head";
    }
    // A bit per arena offset: a header reached twice means a cycle.
    auto visited = std::make_unique<std::bitset<arenaSize>>();
    std::uint32_t offset = 0;
    for (;;) {
        if (offset > arenaSize - partHeaderSize) {
            return at("header outside the arena", offset);
        }
        if (visited->test(offset)) {
            return at("cycle in the part list, back to header", offset);
        }
        visited->set(offset);
        const PartHeader h = arena.header(offset);
        if (std::string fault = checkHeader(h, offset); !fault.empty()) {
            return fault;
        }
        if (std::string fault = checkFrames(arena, h.frames); !fault.empty()) {
            return fault + " of header " + std::to_string(offset);
        }
        if (h.next == 0) {
            return {};
        }
        offset = h.next;
    }
}

std::string checkWaveDefinitions(const WaveDefinitions& definitions) {
    for (std::size_t w = 0; w < definitions.size(); ++w) {
        const WaveDefinition& row = definitions[w];
        if (row[0] > 1) {
            return "waveform " + std::to_string(w) + " has form " + std::to_string(row[0]);
        }
        for (std::size_t i = 1; i < row.size(); ++i) {
            if (row[i] > 15) {
                return "waveform " + std::to_string(w) + " parameter " + std::to_string(i) +
                       " is " + std::to_string(row[i]);
            }
        }
    }
    return {};
}

}  // namespace

std::string brokenPromise(const CompiledScore& score) {
    if (std::string fault = checkPartList(score.arena); !fault.empty()) {
        return fault;
    }
    return checkWaveDefinitions(score.waveDefinitions);
}

}  // namespace quintora
