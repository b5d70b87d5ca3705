#include "audio/windows_text.h"

#include <windows.h>

#include "audio/utf16_text.h"

namespace quintora {

namespace {

bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

}  // namespace

// wchar_t is the 16-bit unit of UTF-16 on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wideText(std::string_view utf8) {
    const std::u16string units = utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string utf8Text(std::wstring_view wide) {
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring longFileName(const std::string& path) {
    const std::wstring wide = wideText(path);
    if (startsWith(wide, L"\\\\?\\")) {
        return wide;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return wide;  // the file calls will say what is wrong with it
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);  // the room it needs, its terminator included
    }
    if (startsWith(full, L"\\\\.\\")) {
        return full;  // a device's name, which the long form does not take
    }
    if (startsWith(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

}  // namespace quintora
