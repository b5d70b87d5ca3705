#pragma once

#include <string>
#include <vector>

namespace quintora {

// The program's command line as UTF-8 strings, its own name first. On
// Windows the arguments `main` receives are in the ANSI code page, which
// turns every character outside it into "?": they are taken from the wide
// command line instead, so that any file name reaches the program whole.
// One platform file defines it.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace quintora
