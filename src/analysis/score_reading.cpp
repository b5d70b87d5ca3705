#include "analysis/score_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/command_text.h"

namespace quintora {

namespace {

bool isLengthLetter(std::uint8_t c) {
    return c == 'W' || c == 'H' || c == 'Q' || c == 'I' || c == 'S' || c == 'T' || c == 'X';
}

bool isDecimalDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The letters that start a command and are no note (A to G are notes).
bool isCommandLetter(std::uint8_t c) {
    return c != 0 && std::string_view("VWHQISTXKOUPRNYJZL").find(static_cast<char>(c)) !=
                         std::string_view::npos;
}

// The even tempo byte whose beats a minute come nearest `bpm` (the lower of two as near).
int nearestTempo(int bpm) {
    int best = 2;
    for (int value = 2; value < 256; value += 2) {
        if (std::abs(beatsPerMinute(value) - bpm) < std::abs(beatsPerMinute(best) - bpm)) {
            best = value;
        }
    }
    return best;
}

std::string hexByte(int value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[static_cast<std::size_t>(value >> 4 & 15)],
            digits[static_cast<std::size_t>(value & 15)]};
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

void ScoreReading::mapBuilt(const ScoreMap& map) {
    // Two equal notes in a row of one voice sound as one. That is how a note
    // is held past 255 ticks or across a bar line (a half tied to a dotted
    // half, a half to a half). Two of the same length, a quarter or shorter,
    // were most likely meant as two (a melody's repeated note): held, they
    // would be written as one note of twice the length. A note cut in two
    // where another voice changed its accidental, or a repeat that comes
    // back to the note it ended with, is one token, and no join.
    constexpr std::uint16_t quarterNote = 48;
    constexpr std::uint32_t noNote = UINT32_MAX;
    std::array<std::uint32_t, 5> before{};
    std::uint32_t list = UINT32_MAX;
    const std::vector<MapNote>& notes = map.notes();
    for (std::uint32_t n = 0; n < notes.size(); ++n) {
        const MapNote& note = notes[n];
        const std::uint32_t noteList = map.measures()[note.measure].frameList;
        if (noteList != list) {
            list = noteList;
            before.fill(noNote);
        }
        const std::uint32_t last = before[note.slot];
        before[note.slot] = n;
        if (!note.continues || last == noNote) {
            continue;
        }
        const MapNote& held = notes[last];
        if (held.text.from.byte == note.text.from.byte || held.voice != note.voice ||
            held.ticks != note.ticks || note.ticks > quarterNote) {
            continue;
        }
        warn(14, {note.text.from.byte, note.text.to.byte},
             "this note is the same as the one before it and sounds as one with it: no new note "
             "is heard here",
             "to hear two notes, detach the first (0' 0) or rest between them; to hold one, "
             "write a single longer note");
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

void ScoreReading::noteRead(std::uint8_t voice, std::span<const NoteEntry> entries,
                            TextBytes text) {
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
             "start every voice of a measure with a length letter: V" + std::to_string(voice + 1) +
                 " " + lengthWritten());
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
    // A bar number runs into a command letter: "M0Q" meant "M0 Q". A label
    // of words ("MCoda", "M12a") has no digit before a command letter.
    for (std::size_t at = text.from + 1; at < text.to; ++at) {
        const std::uint8_t c = text_[at];
        if (isDecimalDigit(text_[at - 1]) && isCommandLetter(c)) {
            const std::string label(text_.begin() + static_cast<std::ptrdiff_t>(text.from),
                                    text_.begin() + static_cast<std::ptrdiff_t>(text.to));
            const std::string number(text_.begin() + static_cast<std::ptrdiff_t>(text.from),
                                     text_.begin() + static_cast<std::ptrdiff_t>(at));
            const std::string letter(1, static_cast<char>(c));
            warn(12, text, "the bar label is \"" + label + "\"",
                 "put a space after M" + number +
                     (isLengthLetter(c) ? " to set the length " + letter
                                        : " to write the command " + letter));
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

std::string ScoreReading::lengthWritten() const {
    std::string written;
    for (std::size_t at = lengthToken_.from; at < lengthToken_.to; ++at) {
        if (text_[at] != '\n') {
            written += static_cast<char>(text_[at]);
        }
    }
    return written;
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
        lengthToken_ = text;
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
    // "=100" meant as 100 beats a minute: "=10" and a note "0".
    if (first == '=' && text.to < text_.size() && isDecimalDigit(text_[text.to]) &&
        argumentByte(text, 0) >= '1' && argumentByte(text, 0) <= '9' &&
        isDecimalDigit(argumentByte(text, 1))) {
        const int bpm = (argumentByte(text, 0) - '0') * 100 + (argumentByte(text, 1) - '0') * 10 +
                        (text_[text.to] - '0');
        const int value = nearestTempo(bpm);
        char heard[16];
        std::snprintf(
            heard, sizeof heard, "%.0f",
            beatsPerMinute((argumentByte(text, 0) - '0') * 16 + argumentByte(text, 1) - '0'));
        char nearest[16];
        std::snprintf(nearest, sizeof nearest, "%.0f", beatsPerMinute(value));
        const std::string written = std::string("=") + static_cast<char>(argumentByte(text, 0)) +
                                    static_cast<char>(argumentByte(text, 1));
        warn(13, {text.from, text.to + 1},
             "\"=\" takes two hex digits, not beats a minute: this is " + written + " (" + heard +
                 " beats a minute) and then a note " + static_cast<char>(text_[text.to]),
             "for " + std::to_string(bpm) + " beats a minute write =" + hexByte(value) + " (" +
                 nearest + ")");
    }
    const std::uint8_t low = first == '=' ? argumentByte(text, 1) : 0;
    if ((low >= '0' && low <= '9' && (low - '0') % 2 == 1) ||
        (low >= 'A' && low <= 'F' && (low - 'A') % 2 == 1)) {
        warn(11, text, "an odd tempo value sounds like the even value below it",
             "write the even value: =A0 for =A1");
    }
}

}  // namespace quintora
