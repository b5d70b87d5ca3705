#pragma once

#include <string>

namespace quintora {

// A system error code (GetLastError) for a person's one-line message: our
// own plain words for the ones a person meets most (a full disk, a closed
// pipe, a missing folder), else Windows' own words without the trailing
// period and line break.
std::string windowsErrorText(unsigned long error);

// Only our own plain words for `error`; empty when it has none.
std::string plainWindowsErrorText(unsigned long error);

// Our plain words for a result of the wave output calls (MMRESULT) that has
// a cause a person can act on, as a whole line: no sound output device at
// all, one that is busy, one that cannot play the format. Empty for the
// others, which the caller words with the call's name and Windows' text.
std::string waveOutputErrorText(unsigned result);

}  // namespace quintora
