#include "compiler/clock_text.h"

#include <cstdio>

#include "score/sound_format.h"

namespace quintora {

std::uint64_t clockUnits(std::uint64_t words, ClockUnit unit) {
    if (unit == ClockUnit::Seconds) {
        return words / sampleRate;
    }
    return (words * 10 + sampleRate / 2) / sampleRate;
}

std::string clockText(std::uint64_t words, std::uint64_t songWords, ClockUnit unit) {
    const std::uint64_t perSecond = unit == ClockUnit::Tenths ? 10 : 1;
    const bool hours = clockUnits(songWords, unit) >= 3600 * perSecond;
    const std::uint64_t units = clockUnits(words, unit);
    const auto seconds = static_cast<unsigned long long>(units / perSecond);
    char text[64];
    if (hours) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", seconds / 60, seconds % 60);
    }
    std::string out = text;
    if (unit == ClockUnit::Tenths) {
        out += '.';
        out += static_cast<char>('0' + units % 10);
    }
    return out;
}

}  // namespace quintora
