#pragma once

#include <string>
#include <string_view>

namespace quintora {

// The programs' UTF-8 strings as the wide text of Windows' own calls, and
// back (utf16_text.h says how every file name survives the way there and
// back). Windows only.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

// A file name as the file calls are best given it, in the long form, which
// takes paths past MAX_PATH: the full path as every file call would make it
// (the current folder, "." and "..", "/" as "\", the trailing dots and
// spaces of the name dropped) behind \\?\ (\\?\UNC\ for a share). A name in
// the long form already is taken as it is, and a device's name (\\.\NUL) is
// left as the full path, which the long form does not take.
std::wstring longFileName(const std::string& path);

}  // namespace quintora
