#pragma once

#include <string>
#include <vector>

#include "audio/result.h"

namespace quintora {

// The program's command line as UTF-8 strings, its own name first. On
// Windows the arguments `main` receives are in the ANSI code page, which
// turns every character outside it into "?": they are taken from the wide
// command line instead, so that any file name reaches the program whole.
// One platform file defines it.
std::vector<std::string> programArguments(int argc, char** argv);

// The refusal of one of the program's options written after the score (or
// after OUT), where it would be read as a file's name: an error of kind
// Usage that says where options go.
Error optionAfterScore(const std::string& option);

}  // namespace quintora
