#include "analysis/score_time.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "score/sound_format.h"

namespace quintora {

std::string clockTime(std::uint64_t words) {
    // Tenths of a second, rounded down so that a time never shows later
    // than it is.
    const std::uint64_t tenths = words * 10 / sampleRate;
    char out[48];
    std::snprintf(out, sizeof out, "%llu:%02llu.%llu",
                  static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60),
                  static_cast<unsigned long long>(tenths % 10));
    return out;
}

std::string milliseconds(std::uint64_t words) {
    return std::to_string((words * 1000 + sampleRate / 2) / sampleRate) + " ms";
}

std::string seconds(std::uint64_t words) {
    const std::uint64_t hundredths = (words * 100 + sampleRate / 2) / sampleRate;
    char out[40];
    std::snprintf(out, sizeof out, "%llu.%02llu s",
                  static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100));
    return out;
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
