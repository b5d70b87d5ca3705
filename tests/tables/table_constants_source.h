#pragma once

#include <ostream>

namespace quintora {

// Writes src/tables/table_constants.cpp: every harmonic sine and pitch
// exponential the sound tables look up, evaluated by the portable functions
// and written as hex floating literals, which C++ reads exactly (no decimal
// rounding on the way in or out).
void writeTableConstantsSource(std::ostream& out);

}  // namespace quintora
