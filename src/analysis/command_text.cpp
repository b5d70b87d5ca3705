#include "analysis/command_text.h"

#include <array>
#include <cstdio>

namespace quintora {

namespace {

int hexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

std::string keyText(std::string_view argument) {
    static constexpr std::array<const char*, 8> sharpKeys = {
        "C major / A minor",  "G major / E minor",  "D major / B minor",   "A major / F# minor",
        "E major / C# minor", "B major / G# minor", "F# major / D# minor", "C# major / A# minor"};
    static constexpr std::array<const char*, 8> flatKeys = {
        "C major / A minor",  "F major / D minor",   "B& major / G minor",  "E& major / C minor",
        "A& major / F minor", "D& major / B& minor", "G& major / E& minor", "C& major / A& minor"};
    static constexpr const char* sharpOrder = "FCGDAEB";
    static constexpr const char* flatOrder = "BEADGCF";
    if (argument.size() < 2 || argument[0] < '0' || argument[0] > '7') {
        return "key signature";
    }
    const int count = argument[0] - '0';
    const bool sharps = argument[1] == '#';
    std::string text = std::string("key signature: ") +
                       (sharps ? sharpKeys : flatKeys)[static_cast<std::size_t>(count)];
    if (count > 0) {
        text += ", ";
        for (int i = 0; i < count; ++i) {
            text += (i > 0 ? " " : "") + std::string(1, (sharps ? sharpOrder : flatOrder)[i]) +
                    (sharps ? "#" : "&");
        }
    }
    return text + "; in force from the next bar line, in every voice and octave";
}

std::string lengthText(char letter, std::string_view suffix) {
    static constexpr std::string_view letters = "WHQISTX";
    static constexpr std::array<const char*, 7> names = {
        "whole", "half", "quarter", "eighth", "sixteenth", "thirty-second", "sixty-fourth"};
    static constexpr std::array<int, 7> ticks = {192, 96, 48, 24, 12, 6, 3};
    const std::size_t index = letters.find(letter);
    int length = ticks[index];
    int step = length;
    std::string name = names[index];
    for (const char c : suffix) {
        if (c == ':') {
            length = length * 2 / 3;
            name += " triplet";
        } else if (c == '.') {
            step /= 2;
            length += step;
            name = "dotted " + name;
        }
    }
    return name + " note, " + std::to_string(length) +
           " ticks: the length of every following note and rest, until the next length letter";
}

}  // namespace

// A tick of t samples per unit step, a beat 96 t samples of 1/11025 second.
double beatsPerMinute(int value) {
    int t = 215 * (value / 2) / 256;
    t = t < 1 ? 1 : t;
    return 60.0 * 11025.0 / (96.0 * t);
}

std::string_view commandSummary(char command) {
    switch (command) {
        case 'V':
            return "select a voice, V1 to V5";
        case 'M':
            return "bar line; characters directly behind it are a label";
        case 'W':
            return "whole note length (192 ticks)";
        case 'H':
            return "half note length (96 ticks)";
        case 'Q':
            return "quarter note length (48 ticks)";
        case 'I':
            return "eighth note length (24 ticks)";
        case 'S':
            return "sixteenth note length (12 ticks)";
        case 'T':
            return "thirty-second note length (6 ticks)";
        case 'X':
            return "sixty-fourth note length (3 ticks)";
        case '$':
            return "rest";
        case '*':
            return "note mode: count degrees upward (the default)";
        case '@':
            return "note mode: count degrees downward";
        case '_':
            return "note mode: fixed pitches";
        case 'K':
            return "key signature: a count 0 to 7 and # or &";
        case 'O':
            return "options: O1 own accidentals per voice, O2 keep them over the bar line";
        case '>':
            return "transpose the whole score up by d semitones";
        case '<':
            return "transpose the whole score down by d semitones";
        case 'U':
            return "transpose the current voice by d scale steps";
        case '(':
            return "start of a repeat group";
        case ')':
            return "end of a repeat group: play it d more times";
        case 'P':
            return "start a new part, with an id Pb";
        case 'R':
            return "replay the part with id b";
        case '=':
            return "tempo of the part: the larger, the slower";
        case 'N':
            return "tempo unit: NH, NQ, NI, NS, NT";
        case 'Y':
            return "waveform A to E of the current voice";
        case 'J':
            return "define a waveform";
        case 'Z':
            return "voice layout Z0 to Z9";
        case 'L':
            return "reads one digit; no effect";
        default:
            return {};
    }
}

std::string commandText(char command, std::string_view argument) {
    const int digit = argument.empty() ? -1 : hexValue(argument[0]);
    const int byte = argument.size() >= 2 && digit >= 0 && hexValue(argument[1]) >= 0
                         ? digit * 16 + hexValue(argument[1])
                         : -1;
    const std::string written = std::string(1, command) + std::string(argument);
    std::string text;
    switch (command) {
        case '=': {
            char out[160];
            std::snprintf(out, sizeof out,
                          "tempo %.2s: %.0f beats a minute (a beat is the tempo unit, a quarter "
                          "note unless N changes it), for the whole part",
                          std::string(argument).c_str(), beatsPerMinute(byte));
            text = out;
            break;
        }
        case 'V':
            text = "voice " + std::to_string(digit) + ": the following notes go to it";
            break;
        case 'K':
            text = keyText(argument);
            break;
        case 'N': {
            static constexpr std::string_view units = "HQIST";
            static constexpr std::array<const char*, 5> names = {"half", "quarter", "eighth",
                                                                 "sixteenth", "thirty-second"};
            const std::size_t unit = argument.empty() ? units.npos : units.find(argument[0]);
            text = unit == units.npos ? "tempo unit"
                                      : std::string("tempo unit: the beat is a ") + names[unit] +
                                            " note, for the whole part";
            break;
        }
        case 'Y':
            text = "waveform " + std::string(argument.substr(0, 1)) +
                   " for the current voice, for the whole part and the parts after it";
            break;
        case 'J': {
            const std::string wave(argument.substr(0, 1));
            const char form = argument.size() > 1 ? argument[1] : ' ';
            text = form == 'S' ? "defines waveform " + wave + ": harmonics 1 to 8 of strengths " +
                                     std::string(argument.substr(2, 8)) + ", level " +
                                     std::string(argument.substr(10, 1))
                   : form == 'R' ? "defines waveform " + wave + ": noise, seed " +
                                       std::string(argument.substr(2, 4)) + ", taps " +
                                       std::string(argument.substr(6, 4)) + ", level " +
                                       std::string(argument.substr(10, 1))
                                 : "waveform " + wave + " keeps its definition";
            text += "; the last definition in the score sounds, in every part";
            break;
        }
        case 'Z':
            text = "voice layout " + std::to_string(digit) + " of the part";
            break;
        case '>':
            text = "transposes the whole score up by " + std::to_string(digit) +
                   " semitones (sets, does not add)";
            break;
        case '<':
            text = "transposes the whole score down by " + std::to_string(digit) +
                   " semitones (sets, does not add)";
            break;
        case 'U': {
            const bool up = !argument.empty() && argument[0] == '+';
            const bool signed_ = !argument.empty() && (argument[0] == '+' || argument[0] == '-');
            const int steps =
                hexValue(signed_ ? (argument.size() > 1 ? argument[1] : ' ') : argument[0]);
            text = "transposes the current voice " + std::string(up ? "up" : "down") + " by " +
                   std::to_string(steps) + " scale steps";
            break;
        }
        case 'P':
            text = byte > 0 ? "starts part " + std::string(argument.substr(0, 2)) + ", which R" +
                                  std::string(argument.substr(0, 2)) + " can replay"
                            : "starts an anonymous part";
            break;
        case 'M':
            text = argument.empty() ? "bar line"
                                    : "bar line with the label `" + std::string(argument) + "`";
            break;
        case '(':
            text = "start of a repeat group";
            break;
        case ')':
            text = "end of a repeat group: it plays " + std::to_string(digit + 1) + " times in all";
            break;
        case '$':
            text = "a rest: silence for the length in force";
            break;
        case 'O':
            text = "options " + std::to_string(digit);
            break;
        case 'L':
            text = "reads one digit and has no effect";
            break;
        case '*':
        case '@':
        case '_':
            text = std::string(commandSummary(command));
            break;
        case 'W':
        case 'H':
        case 'Q':
        case 'I':
        case 'S':
        case 'T':
        case 'X':
            text = lengthText(command, argument);
            break;
        default:
            return {};
    }
    return "**" + written + "**: " + text;
}

}  // namespace quintora
