#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "compiler/compile_error.h"

namespace quintora {

// A few words that tell how to put a fault right, from its code and the
// bytes that led to it, or an empty string when nothing more specific than
// the description can be said. `text` is the converted text the compiler
// read and `fault` the offset of the byte the fault was found at (the text's
// length when it was found at the end).
std::string errorHint(std::span<const std::uint8_t> text, std::size_t fault, CompileErrorCode code);

}  // namespace quintora
