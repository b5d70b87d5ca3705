#include "analysis/score_reading.h"

#include <algorithm>

namespace quintora {

namespace {

bool isLengthLetter(std::uint8_t c) {
    return c == 'W' || c == 'H' || c == 'Q' || c == 'I' || c == 'S' || c == 'T' || c == 'X';
}

bool isPartSetting(std::uint8_t c) {
    return c == '=' || c == 'N' || c == 'Y' || c == 'Z';
}

}  // namespace

ScoreReading::ScoreReading(std::span<const std::uint8_t> scoreText, std::size_t maxWarnings)
    : text_(scoreText), maxWarnings_(maxWarnings) {
    // A token and the space after it take two bytes at least: room for them
    // all at once, rather than copies of a growing list, up to what a score
    // that fills the arena reads (some 160,000); a longer text of comments
    // or empty measures grows the list as it goes.
    constexpr std::size_t mostReserved = std::size_t{1} << 18;
    tokens_.reserve(std::min(scoreText.size() / 2 + 1, mostReserved));
}

void ScoreReading::warn(int code, TextBytes text, std::string message, std::string hint) {
    if (jumped_ && !warned_.insert({code, text.from}).second) {
        return;
    }
    if (warnings_.size() < maxWarnings_) {
        warnings_.push_back({code, text, std::move(message), std::move(hint)});
        return;
    }
    if (leftOut_++ == 0) {
        firstLeftOut_ = text;
    }
    if (!jumped_) {
        leftOutPlaces_.push_back(std::uint64_t{text.from} << 4 | static_cast<std::uint64_t>(code));
    }
}

void ScoreReading::partOpened(std::size_t) {}

void ScoreReading::measureOpened(std::size_t) {}

void ScoreReading::repeatOpened(std::size_t) {}

void ScoreReading::readJumped(std::size_t) {
    repeatOpen_ = true;  // the reader is back inside the group
    if (!jumped_) {
        jumped_ = true;
        for (const ScoreWarning& warning : warnings_) {
            warned_.insert({warning.code, warning.text.from});
        }
        for (const std::uint64_t place : leftOutPlaces_) {
            warned_.insert({static_cast<int>(place & 15), static_cast<std::size_t>(place >> 4)});
        }
        leftOutPlaces_ = {};
    }
}

void ScoreReading::noteRead(std::uint8_t, std::span<const NoteEntry> entries, TextBytes text) {
    bool sounds = false;
    for (const NoteEntry& entry : entries) {
        sounds = sounds || noteClass(entry.code) != NoteClass::Rest;
    }
    if (!sounds && text_[text.from] != '$') {
        warn(8, text,
             "this note sounds nothing: on a fixed pitch \"%\", \"##\" and \"&&\" make it a rest",
             "write fixed pitches without accidentals, or a rest as $");
    }
    if (!lengthEverSet_ && !lengthWarned_) {
        lengthWarned_ = true;  // the first note tells for all
        warn(4, text, "no length letter was written before this note: it lasts a single tick",
             "set a length before the first note: Q");
    }
    if (afterReference_ && !partHasNotes_) {  // its first lost note tells for all
        warn(5, text, "a note written after \"R\" is lost: the replay plays only the earlier part",
             "start a new part with P before it");
    }
    if (voiceChosen_ && !voiceHasNote_ && !voiceHasLength_ && lengthEverSet_) {
        warn(3, text,
             "this voice's first note has no length letter of its own: it goes on with the "
             "length the voice before it ended with",
             "start every voice of a measure with a length letter: V2 Q");
    }
    voiceHasNote_ = true;
    partHasNotes_ = true;
    if (keyPending_) {
        warn(7, keyToken_,
             "the key signature applies from the next bar line: the notes after it in this "
             "measure do not see it",
             "write a bar line right after the key: K2# M");
        keyPending_ = false;
    }
}

void ScoreReading::measureBuilt(const FlushedMeasure&) {}

void ScoreReading::labelRead(TextBytes text) {
    for (std::size_t at = text.from; at < text.to; ++at) {
        const std::uint8_t c = text_[at];
        if (c == ')' || c == '(') {
            warn(1, text,
                 std::string("the \"") + static_cast<char>(c) +
                     "\" is part of this bar label: the repeat group is " +
                     (c == ')' ? "never closed and plays once" : "never opened"),
                 "put a space between the bar line and the repeat: M )1");
            return;
        }
        if (c == '/') {
            warn(2, text, "the \"/\" is part of this bar label, not a comment",
                 "put a space before the comment: M4 / comment");
            return;
        }
    }
}

void ScoreReading::partClosed(std::uint32_t, std::size_t) {}

void ScoreReading::referenceRead(TextBytes, std::uint8_t, std::uint32_t) {}

std::uint8_t ScoreReading::argumentByte(TextBytes token, std::size_t index) const {
    for (std::size_t at = token.from + 1; at < token.to; ++at) {
        if (text_[at] != '\n' && index-- == 0) {
            return text_[at];
        }
    }
    return 0;
}

void ScoreReading::barLine() {
    voiceChosen_ = false;
    keyPending_ = false;
}

void ScoreReading::tokenRead(std::uint8_t first, TextBytes text, std::uint8_t voice) {
    if (tokens_.empty() || text.from > tokens_.back().text.from) {
        tokens_.push_back({text, first, voice});
    }
    if (isLengthLetter(first)) {
        lengthEverSet_ = true;
        voiceHasLength_ = true;
    } else if (first == 'V') {
        voiceChosen_ = true;
        voiceHasLength_ = false;
        voiceHasNote_ = false;
    } else if (first == 'M') {
        barLine();
    } else if (first == 'P' || first == 'R') {
        barLine();
        afterReference_ = first == 'R';
        partHasNotes_ = false;
    } else if (first == 'K') {
        keyPending_ = true;
        keyToken_ = text;
    } else if (first == '(') {
        if (repeatOpen_) {
            warn(9, text,
                 "repeat groups do not nest: this \"(\" replaces the mark of the group before "
                 "it, which then repeats from here",
                 "close the group before with ) first, or use a part and R");
        }
        repeatOpen_ = true;
    } else if (first == ')') {
        repeatOpen_ = false;
    } else if (first == 'J') {
        const std::uint8_t wave = argumentByte(text, 0);
        if (wave >= 'A' && wave <= 'E') {
            TextBytes& earlier = waveDefinitions_[static_cast<std::size_t>(wave - 'A')];
            if (earlier.to > 0 && earlier.from != text.from) {
                warn(10, earlier,
                     std::string("waveform ") + static_cast<char>(wave) +
                         " is defined again later: the last definition sounds, in every part",
                     "define each waveform once; for another sound use another waveform");
            }
            earlier = text;
        }
    }
    if (isPartSetting(first) && partHasNotes_ && !afterReference_) {
        warn(6, text,
             "a part setting counts for the whole part, the notes before it included: the "
             "last one written before the part ends wins",
             "start a new part for it: P, then the setting");
    }
    const std::uint8_t low = first == '=' ? argumentByte(text, 1) : 0;
    if ((low >= '0' && low <= '9' && (low - '0') % 2 == 1) ||
        (low >= 'A' && low <= 'F' && (low - 'A') % 2 == 1)) {
        warn(11, text, "an odd tempo value sounds like the even value below it",
             "write the even value: =A0 for =A1");
    }
}

}  // namespace quintora
