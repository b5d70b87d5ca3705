// What a terminal would make of a score's bytes: characters with their
// widths, control bytes, and everything that is no well-formed character.
#include "driver/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quintora {
namespace {

TEST(DisplayText, UnitsAndTheirWidths) {
    struct Case {
        std::string bytes;
        DisplayKind kind;
        std::size_t length;
        int columns;
    };

    const std::vector<Case> cases{
        {"A", DisplayKind::Character, 1, 1},
        {"\t", DisplayKind::Control, 1, 1},
        {"\x1B", DisplayKind::Control, 1, 1},
        {"\x7F", DisplayKind::Control, 1, 1},
        {"\xC3\xA9", DisplayKind::Character, 2, 1},          // é
        {"\xE2\x82\xAC", DisplayKind::Character, 3, 1},      // €
        {"\xE6\x97\xA5", DisplayKind::Character, 3, 2},      // a wide CJK character
        {"\xF0\x9F\x8E\xB5", DisplayKind::Character, 4, 2},  // an emoji
        {"\xCC\x81", DisplayKind::Character, 2, 0},          // a combining accent
        {"\xC2\x9B", DisplayKind::Other, 2, 1},              // C1 CSI
        {"\xC2\x85", DisplayKind::Other, 2, 1},              // C1 NEL
        {"\xFF", DisplayKind::Other, 1, 1},                  // never in UTF-8
        {"\x80", DisplayKind::Other, 1, 1},                  // a lone continuation
        {"\xC0\x80", DisplayKind::Other, 1, 1},              // overlong
        {"\xE0\x80\x80", DisplayKind::Other, 1, 1},          // overlong
        {"\xED\xA0\x80", DisplayKind::Other, 1, 1},          // a surrogate
        {"\xF4\x90\x80\x80", DisplayKind::Other, 1, 1},      // above U+10FFFF
        {"\xE2\x82", DisplayKind::Other, 1, 1},              // cut short by the end
        {"\xE2\x82Q", DisplayKind::Other, 1, 1},             // cut short by an ASCII byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        const DisplayUnit unit = displayUnitAt(bytes, 0);
        EXPECT_EQ(unit.kind, c.kind);
        EXPECT_EQ(unit.length, c.length);
        EXPECT_EQ(unit.columns, c.columns);
    }
}

TEST(DisplayText, WellFormedUtf8IsCharactersAndControlsThroughout) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"A \t\x1B", true},
        {"\xC3\x84nde \xE6\x97\xA5\xF0\x9F\x8E\xB5", true},
        {"\xC2\x9B", true},  // a C1 control is a character of UTF-8
        {"\xC4nde", false},  // Ände in Latin-1 or Windows-1252
        {"ok\xFF", false},
        {"\xED\xA0\x80", false},
        {"\xE2\x82", false},
    };
    for (const auto& [text, wellFormed] : cases) {
        EXPECT_EQ(isWellFormedUtf8(text), wellFormed) << testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace quintora
