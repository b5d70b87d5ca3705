#pragma once

#include <string>

namespace quintora {

// Windows' own words for a system error code (GetLastError), without the
// trailing period and line break, for a person's one-line message.
std::string windowsErrorText(unsigned long error);

}  // namespace quintora
