#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/result.h"
#include "audio/voice_mixer.h"
#include "compiler/measure_numbers.h"
#include "compiler/score_map.h"

namespace quintora {

// How a person practises a score: a range of measures, played once or over
// and over, and voices left out. Read from the command line by
// takePracticeOptions, turned into the mixer's plan by planPractice; the
// browser engine can fill it itself.
struct PracticeOptions {
    // Measures as written on the command line: a number counted in playing
    // order from 1, or "label:NAME". Empty: the song's start, its end.
    std::string from;
    std::string to;
    bool loop = false;
    std::uint8_t silencedVoices = 0;  // bit v: voice v (V1 is 0) rests the whole time
    bool stems = false;               // the export only: one file per voice
    std::string follow;               // the player only: where the follow stream goes
};

// Which options a program takes.
struct PracticeOptionSet {
    bool loop = false;
    bool stems = false;
    bool follow = false;
};

// Takes the options from the front of `arguments` (the program's name first,
// then options, then the rest; "--" ends the options) into `options`, and
// returns the program's name and the rest. A bad option, a voice outside 1
// to 5, an option the program does not take: an error of kind Usage naming
// it.
Result<std::vector<std::string>> takePracticeOptions(const std::vector<std::string>& arguments,
                                                     const PracticeOptionSet& taken,
                                                     PracticeOptions& options);

// The mixer's plan for `options`, and the measures it plays.
struct PracticePlan {
    RenderPlan render;
    bool ranged = false;  // a range was asked for
    // Numbers of the first and last measure played, when ranged or looped.
    std::uint32_t firstMeasure = 0;
    std::uint32_t lastMeasure = 0;
    std::uint64_t words = 0;  // how long one pass sounds
};

// An unknown measure or label, or an empty range: an error of kind Usage
// naming it.
Result<PracticePlan> planPractice(const ScoreMap& map, const PracticeOptions& options);

// The slots the voices in `voices` (bit v: voice v) sound in, frame by frame:
// the silences that make them rest the whole time. Within a measure each voice
// keeps its slot (the layout is read at the bar line), so a measure's notes
// tell which slot to silence in its frames.
std::vector<SlotSilence> voiceSilences(const ScoreMap& map, std::uint8_t voices);

// The file of voice `voice` (0 for V1) beside `path`: "-v1" before the
// extension of its last name, "out.wav" giving "out-v1.wav".
std::string stemPath(const std::string& path, unsigned voice);

}  // namespace quintora
