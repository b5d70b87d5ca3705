#pragma once

#include <string>
#include <string_view>

namespace quintora {

// What a command does with its argument, in the reference's words, for a
// person: "tempo A0: 103 beats a minute ...". `command` is its letter,
// `argument` the bytes the compiler read behind it (line breaks dropped).
// Empty for a note, or a byte that is no command.
std::string commandText(char command, std::string_view argument);

// The beats a minute of the tempo byte `value` of "=", with the tempo unit
// a quarter note.
double beatsPerMinute(int value);

// The one-line summary of a command letter, empty for none.
std::string_view commandSummary(char command);

}  // namespace quintora
