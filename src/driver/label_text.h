#pragma once

#include <string>
#include <string_view>

namespace quintora {

// A bar label's bytes as a person reads them, in UTF-8 like every string of
// the programs: what the follow stream writes and what `--from label:NAME`
// is compared with. Where the system has a code page of its own (Windows'
// ANSI code page, in which Notepad saves for many), a label that is no
// well-formed UTF-8 is read in it; elsewhere the bytes are taken as they
// are. One platform file defines it.
std::string labelText(std::string_view bytes);

}  // namespace quintora
