#pragma once

#include <cstdint>
#include <string>

namespace quintora {

// The clock every view of a song reads its times on: the player's status
// line, the editor's hover and outline (the page's status has the same in
// web/src/clock.js).
enum class ClockUnit {
    Seconds,  // whole seconds heard, counted down as a running clock counts them
    Tenths,   // a place in the song, to the nearest tenth of a second
};

// How many units `words` (samples, 11025 to a second) make.
std::uint64_t clockUnits(std::uint64_t words, ClockUnit unit);

// Word `words` of a song `songWords` long as a person reads it: "m:ss" or
// "m:ss.t"; with hours, "h:mm:ss" or "h:mm:ss.t", when the song counted in
// `unit` lasts an hour or more, so that every time of one song has the same
// form and none shows 60 minutes.
std::string clockText(std::uint64_t words, std::uint64_t songWords, ClockUnit unit);

}  // namespace quintora
