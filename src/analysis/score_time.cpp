#include "analysis/score_time.h"

#include <array>
#include <string_view>

#include "compiler/clock_text.h"
#include "score/sound_format.h"

namespace quintora {

std::string clockTime(std::uint64_t words, std::uint64_t songWords) {
    return clockText(words, songWords, ClockUnit::Tenths);
}

std::string spanTime(std::uint64_t start, std::uint64_t words, std::uint64_t songWords) {
    const std::uint64_t tenths =
        clockUnits(start + words, ClockUnit::Tenths) - clockUnits(start, ClockUnit::Tenths);
    return clockTime(start, songWords) + " to " + clockTime(start + words, songWords) + ", " +
           std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string milliseconds(std::uint64_t words) {
    return std::to_string((words * 1000 + sampleRate / 2) / sampleRate) + " ms";
}

std::string lengthName(std::uint64_t ticks) {
    struct Value {
        std::uint64_t ticks;
        std::string_view name;
    };

    static constexpr std::array<Value, 7> values{{{192, "whole"},
                                                  {96, "half"},
                                                  {48, "quarter"},
                                                  {24, "eighth"},
                                                  {12, "sixteenth"},
                                                  {6, "thirty-second"},
                                                  {3, "sixty-fourth"}}};
    const std::string inTicks = std::to_string(ticks) + " ticks";
    for (const Value& value : values) {
        const std::string name(value.name);
        if (ticks == value.ticks) {
            return name + " (" + inTicks + ")";
        }
        if (ticks * 2 == value.ticks * 3) {
            return "dotted " + name + " (" + inTicks + ")";
        }
        if (ticks * 4 == value.ticks * 7 && value.ticks % 4 == 0) {
            return "double-dotted " + name + " (" + inTicks + ")";
        }
        if (ticks * 3 == value.ticks * 2) {
            return name + " triplet (" + inTicks + ")";
        }
    }
    return inTicks;
}

}  // namespace quintora
