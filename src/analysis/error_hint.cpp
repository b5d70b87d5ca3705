#include "analysis/error_hint.h"

#include <array>
#include <string>
#include <string_view>

namespace quintora {

namespace {

// The bytes before the fault that the reader passed on its way, line breaks
// left out (a command may take its argument from the next line).
struct LookBack {
    std::span<const std::uint8_t> text;
    std::size_t fault;

    // The n-th byte before the fault that is not a line break (n from 1), or 0.
    std::uint8_t operator()(int n) const {
        std::size_t pos = fault;
        while (pos > 0) {
            --pos;
            if (text[pos] != '\n' && --n == 0) {
                return text[pos];
            }
        }
        return 0;
    }
};

bool isOneOf(std::uint8_t c, std::string_view set) {
    return c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHexDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The commands that take hex digits right behind them, with one written out.
constexpr std::array<std::string_view, 11> digitCommands{"=C0", "<2",  ">2",  ")1", "L0", "O1",
                                                         "Z0",  "P01", "R01", "V2", "U7"};

std::string_view digitExample(std::uint8_t command) {
    for (std::string_view example : digitCommands) {
        if (static_cast<std::uint8_t>(example[0]) == command) {
            return example;
        }
    }
    return {};
}

std::string badCharacterHint(const LookBack& before, std::uint8_t c, bool atEnd) {
    const std::uint8_t previous = before(1);
    if (atEnd) {
        if (!digitExample(previous).empty()) {
            return "the score ends where \"" + std::string(1, static_cast<char>(previous)) +
                   "\" needs its digits: " + std::string(digitExample(previous));
        }
        return "the score ends in the middle of a command or a note";
    }
    if (c >= 'a' && c <= 'z') {
        const std::string upper(1, static_cast<char>(c - 'a' + 'A'));
        if (c <= 'f' && (isHexDigit(previous) || !digitExample(previous).empty())) {
            return "hex digits are upper case: " + upper;
        }
        if (c <= 'g') {
            return "notes are upper case: " + upper;
        }
        return "commands are upper case: " + upper;
    }
    if (c == '\t') {
        return "a tab is not allowed: indent with spaces";
    }
    if (c == ' ' && !digitExample(previous).empty()) {
        return "the digits follow their command directly, with no space: " +
               std::string(digitExample(previous));
    }
    if (c == '/' && previous == 'P') {
        return "\"/\" right behind \"P\" is read as its id: write P / comment";
    }
    if (c == ':' && previous == '.') {
        return "\":\" comes before the dots: Q:.";
    }
    if (c == ':' || c == '.') {
        return "a length letter comes first: Q" + std::string(1, static_cast<char>(c)) + " 0 1 2";
    }
    if (isOneOf(c, "#&%") && previous == '$') {
        return "a rest takes no accidental";
    }
    if (isOneOf(c, "#&%'\",;")) {
        return "a mark follows its note directly, with no space: 3" +
               std::string(1, static_cast<char>(c));
    }
    if (c == 'G') {
        return "G counts upward only: write +G, or a degree 0 to F downward";
    }
    if (isOneOf(previous, "+-")) {
        return "a sign is followed by a degree: " + std::string(1, static_cast<char>(previous)) +
               "5";
    }
    if (c >= 0x80) {
        return "a score is written in ASCII; other letters belong in comments";
    }
    return {};
}

std::string badArgumentHint(const LookBack& before) {
    const std::uint8_t one = before(1);
    const std::uint8_t two = before(2);
    switch (one) {
        case 'V':
            return "voices are V1 to V5";
        case 'Y':
        case 'J':
            return "waveforms are A to E";
        case 'K':
            return "a key is a count 0 to 7 and # or &: K2#";
        case 'N':
            return "the tempo unit is NH, NQ, NI, NS or NT";
        case 'Z':
            return "voice layouts are Z0 to Z9";
        default:
            break;
    }
    switch (two) {
        case 'J':
            return "a waveform is defined as S (harmonics), R (noise) or T: JASF0000000F";
        case 'K':
            return "a key is a count 0 to 7 and # or &: K2#";
        case '=':
            return "the tempo runs from =02 (fastest) to =FF";
        default:
            return {};
    }
}

std::string badPartIdHint(const LookBack& before) {
    if (before(3) == 'R') {
        if (before(1) == '0' && before(2) == '0') {
            return "part ids run from 01 to FF: R00 names no part";
        }
        return "\"R\" replays a part written before it, by its id";
    }
    return "each part id is given once: take a new one, or write \"P \" for a part never "
           "replayed";
}

// A length letter with dots above 255 ticks (only a dotted whole note comes
// to that): the same length as two notes, the whole and the dotted rest.
std::string tooLongHint(const LookBack& before) {
    int dots = 0;
    int n = 1;
    while (before(n) == '.') {
        ++dots;
        ++n;
    }
    const bool triplet = before(n) == ':';
    if (triplet) {
        ++n;
    }
    if (before(n) != 'W' || dots == 0) {
        return "a length is at most 255 ticks: write W:. (224), or two notes";
    }
    // W is 192 ticks, W: 128; each dot adds half of what the one before added.
    int ticks = triplet ? 128 : 192;
    for (int dot = 0, added = 96; dot < dots; ++dot, added /= 2) {
        ticks += added;
    }
    const std::string first = triplet ? "W:" : "W";
    const std::string rest = "H" + std::string(static_cast<std::size_t>(dots - 1), '.');
    const std::string written = first + std::string(static_cast<std::size_t>(dots), '.');
    return "a length is at most 255 ticks: " + written + " is " + std::to_string(ticks) + " (" +
           first + " + " + rest + "): write two notes, " + first + " 0 " + rest +
           " 0 (mark the first ' to hear them apart), or W:. (224)";
}

// A harmonic or noise waveform definition that the fault cut short: where
// it starts and the digits it has, or nothing when the fault is no such cut.
std::string shortWaveHint(std::span<const std::uint8_t> text, std::size_t fault) {
    constexpr int digitsNeeded = 9;
    std::size_t pos = fault;
    int digits = 0;
    while (pos > 0) {
        --pos;
        if (text[pos] == '\n') {
            continue;
        }
        if (isHexDigit(text[pos]) && digits < digitsNeeded) {
            ++digits;
            continue;
        }
        break;
    }
    // pos is at the form letter, with the waveform letter and the J before it.
    if (digits == digitsNeeded || pos < 2 || !isOneOf(text[pos], "SR") ||
        !isOneOf(text[pos - 1], "ABCDE") || text[pos - 2] != 'J') {
        return {};
    }
    const std::size_t start = pos - 2;
    std::size_t lineStart = start;
    while (lineStart > 0 && text[lineStart - 1] != '\n') {
        --lineStart;
    }
    std::size_t line = 1;
    for (std::size_t at = 0; at < start; ++at) {
        line += text[at] == '\n' ? 1 : 0;
    }
    std::string written;
    for (std::size_t at = start; at < fault && at < text.size(); ++at) {
        if (text[at] != '\n') {
            written += static_cast<char>(text[at]);
        }
    }
    // Nothing before a J on its line is other than ASCII (a comment runs to
    // the line's end), so its column in bytes is its column in characters.
    return "the waveform definition " + written + " at line " + std::to_string(line) + ", column " +
           std::to_string(start - lineStart + 1) + " has " + std::to_string(digits) +
           " digits of its " + std::to_string(digitsNeeded) +
           ": write all nine, as in JASF0000000F";
}

}  // namespace

std::string errorHint(std::span<const std::uint8_t> text, std::size_t fault,
                      CompileErrorCode code) {
    const LookBack before{text, fault};
    const bool atEnd = fault >= text.size();
    switch (code) {
        case CompileErrorCode::BadCharacter:
            if (std::string wave = shortWaveHint(text, fault); !wave.empty()) {
                return wave;
            }
            return badCharacterHint(before, atEnd ? 0 : text[fault], atEnd);
        case CompileErrorCode::BadArgument:
            return atEnd ? std::string{} : badArgumentHint(before);
        case CompileErrorCode::BadPartId:
            return badPartIdHint(LookBack{text, atEnd ? fault : fault + 1});
        case CompileErrorCode::TooLong:
            return tooLongHint(before);
        case CompileErrorCode::VoiceFull:
            return "write bar lines: M ends the measure (a repeat group holds its own M)";
        case CompileErrorCode::ArenaFull:
            return "replay repeated music with P and R: a replay costs 22 bytes";
    }
    return {};
}

}  // namespace quintora
