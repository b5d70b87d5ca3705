#include "audio/utf16_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quintora {
namespace {

struct Both {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Names in several scripts, a character outside the Basic Multilingual
// Plane, and the unpaired surrogates a Windows file name may hold.
TEST(Utf16Text, EveryNameGoesBothWaysUnchanged) {
    const Both cases[] = {
        {"ASCII", "song.qnt", u"song.qnt"},
        {"empty", "", u""},
        {"Cyrillic", "\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.qnt",
         u"\u043F\u0435\u0441\u043D\u044F.qnt"},
        {"CJK", "\xE6\xAD\x8C.wav", u"\u6B4C.wav"},
        {"Greek and Arabic", "\xCE\xBC\xD9\x84", u"\u03BC\u0644"},
        {"emoji", "\xF0\x9F\x8E\xB5.qnt", u"\U0001F3B5.qnt"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a lone high surrogate", "a\xED\xA0\x80z", std::u16string{u'a', 0xD800, u'z'}},
        {"a lone low surrogate at the end", "a\xED\xBF\xBF", std::u16string{u'a', 0xDFFF}},
        {"two surrogates the wrong way round", "\xED\xB0\x80\xED\xA0\x80",
         std::u16string{0xDC00, 0xD800}},
    };
    for (const Both& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
    }
}

TEST(Utf16Text, SurrogatesWrittenOneByOnePairUpAgain) {
    // What joining the UTF-8 of a lone high and a lone low surrogate gives.
    EXPECT_EQ(utf16FromUtf8("\xED\xA0\xBC\xED\xBE\xB5"), u"\U0001F3B5");
}

TEST(Utf16Text, BytesThatStartNoCharacterBecomeReplacementCharacters) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a Latin-1 byte", "caf\xE9", u"caf\uFFFD"},
        {"a lone continuation byte", "\x80x", u"\uFFFDx"},
        {"cut short at the end", "a\xE6\xAD", u"a\uFFFD\uFFFD"},
        {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a lead byte before ASCII", "\xD0z", u"\uFFFDz"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
    }
}

}  // namespace
}  // namespace quintora
