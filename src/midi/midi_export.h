#pragma once

#include <string>

#include "audio/result.h"
#include "compiler/score_map.h"
#include "score/wave_definition.h"

namespace quintora {

// Whether `path` asks for a MIDI file: it ends in ".mid" or ".midi" (any
// case), as the name the system creates (OutputFile::createdName) shows it.
bool isMidiFileName(const std::string& path);

// Writes the score's MIDI file (writeMidiFile) to `path`, the way the sound
// file is written: under a temporary name beside it, renamed into place once
// complete; `scorePath` is never written over. A song the format cannot
// hold is refused before any file is created.
Status exportMidiFile(const std::string& path, const std::string& scorePath, const ScoreMap& map,
                      const WaveDefinitions& waves);

}  // namespace quintora
