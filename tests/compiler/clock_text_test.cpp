// The one clock of every view of a song: whole seconds for the running
// status, tenths for a place in the song, hours when the song has them.
#include "compiler/clock_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quintora {
namespace {

constexpr std::uint64_t second = 11025;

TEST(ClockText, MinutesBelowAnHourAndHoursFromOne) {
    struct Case {
        std::uint64_t words;
        std::uint64_t song;
        ClockUnit unit;
        std::string text;
    };

    const std::vector<Case> cases = {
        {0, 0, ClockUnit::Seconds, "0:00"},
        {65 * second - 1, 65 * second, ClockUnit::Seconds, "1:04"},  // a second once heard
        {65 * second, 65 * second, ClockUnit::Seconds, "1:05"},
        {3600 * second - 1, 3600 * second - 1, ClockUnit::Seconds, "59:59"},
        {61 * second, 3600 * second, ClockUnit::Seconds, "0:01:01"},
        {0, 0, ClockUnit::Tenths, "0:00.0"},
        {551, second, ClockUnit::Tenths, "0:00.0"},  // 0.04998 s
        {552, second, ClockUnit::Tenths, "0:00.1"},  // 0.05007 s
        {7680, 7680, ClockUnit::Tenths, "0:00.7"},   // a quarter at tempo C0, 0.697 s
        {60 * second - 1, 60 * second, ClockUnit::Tenths, "1:00.0"},
        {75 * second + 5000, 75 * second + 5000, ClockUnit::Tenths, "1:15.5"},
        // 3599.96 s is an hour to the tenth, not yet to the second.
        {0, 3600 * second - 441, ClockUnit::Tenths, "0:00:00.0"},
        {0, 3600 * second - 441, ClockUnit::Seconds, "0:00"},
        {3600 * second - 441, 3600 * second - 441, ClockUnit::Tenths, "1:00:00.0"},
        // A song of 158 hours.
        {568977 * second + 3308, 568980 * second, ClockUnit::Tenths, "158:02:57.3"},
        {568977 * second + 3308, 568980 * second, ClockUnit::Seconds, "158:02:57"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockText(c.words, c.song, c.unit), c.text) << c.words << " of " << c.song;
    }
}

}  // namespace
}  // namespace quintora
