#include "audio/windows_text.h"

#include "audio/utf16_text.h"

namespace quintora {

// wchar_t is the 16-bit unit of UTF-16 on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wideText(std::string_view utf8) {
    const std::u16string units = utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string utf8Text(std::wstring_view wide) {
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace quintora
