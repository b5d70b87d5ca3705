#pragma once

#include <string>
#include <string_view>

namespace quintora {

// The programs' UTF-8 strings as the wide text of Windows' own calls, and
// back (utf16_text.h says how every file name survives the way there and
// back). Windows only.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

}  // namespace quintora
