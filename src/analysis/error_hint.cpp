#include "analysis/error_hint.h"

#include <array>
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

}  // namespace

std::string errorHint(std::span<const std::uint8_t> text, std::size_t fault,
                      CompileErrorCode code) {
    const LookBack before{text, fault};
    const bool atEnd = fault >= text.size();
    switch (code) {
        case CompileErrorCode::BadCharacter:
            return badCharacterHint(before, atEnd ? 0 : text[fault], atEnd);
        case CompileErrorCode::BadArgument:
            return atEnd ? std::string{} : badArgumentHint(before);
        case CompileErrorCode::BadPartId:
            return badPartIdHint(LookBack{text, atEnd ? fault : fault + 1});
        case CompileErrorCode::TooLong:
            return "a length is at most 255 ticks: write W:. (224), or two notes: W 0 Q 0";
        case CompileErrorCode::VoiceFull:
            return "write bar lines: M ends the measure (a repeat group holds its own M)";
        case CompileErrorCode::ArenaFull:
            return "replay repeated music with P and R: a replay costs 22 bytes";
    }
    return {};
}

}  // namespace quintora
