#pragma once

#include <string>
#include <string_view>

namespace quintora {

// How Windows reads a file name given to its file calls, for the Windows
// export file; portable, so that the rules are tested everywhere. Paths are
// UTF-8 and may use "\" or "/" as separators.

// Whether `path` names a device rather than a file: a name in the device
// namespace (\\.\NUL, \\.\pipe\x, \\?\CON), except the forms that name a file
// on a drive, share or volume (\\.\C:\x, \\?\C:\x, \\?\UNC\host\share\x);
// or a last component that Windows reserves for a device, in any case, with
// any extension, trailing spaces before it, or a colon: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9 (the digits ¹ ² ³ too), CONIN$, CONOUT$. In
// the long form (\\?\) a component is taken literally and reserves nothing.
bool isWindowsDeviceName(std::string_view path);

// `path` with the trailing dots and spaces that Windows drops from its last
// component when it makes the file ("a.flac. " creates a.flac); the long form
// (\\?\) keeps them, and so does a last component of nothing else ("..").
std::string windowsCreatedName(std::string_view path);

}  // namespace quintora
