#pragma once

#include <string>
#include <string_view>

namespace quintora {

// Text between UTF-8, which every string of the programs holds, and UTF-16,
// in which Windows hands over its command line and takes its file names and
// console text. Portable, so that it is tested everywhere; only the Windows
// platform files use it.
//
// A file name on Windows is any sequence of 16-bit units, an unpaired
// surrogate among them. Such a unit travels in UTF-8 as the three bytes its
// value would take as a character (as WTF-8 does), so that every name comes
// back unchanged: utf16FromUtf8(utf8FromUtf16(name)) == name.

// Surrogate pairs become one four-byte character; every other unit the
// one to three bytes of its value.
std::string utf8FromUtf16(std::u16string_view text);

// Well-formed UTF-8, and the three-byte form of a surrogate, as the units
// they stand for (two surrogates written one after the other pair up again);
// a byte that starts no such sequence as U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

}  // namespace quintora
