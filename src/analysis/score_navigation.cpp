#include "analysis/score_navigation.h"

#include <array>
#include <set>

#include "analysis/command_text.h"
#include "analysis/hover_text.h"
#include "analysis/text_conversion.h"

namespace quintora {

namespace {

bool contains(const TextRange& range, std::size_t at) {
    return range.from.byte <= at && at < range.to.byte;
}

// The token the compiler read starting at `at`, if any.
const ReadToken* tokenAt(const ScoreAnalysis& analysis, std::size_t at) {
    for (const ReadToken& token : analysis.tokens) {
        if (token.text.from == at) {
            return &token;
        }
    }
    return nullptr;
}

// The "P" token that opens part `part` (in the map's parts), if it has one.
std::optional<TextBytes> partToken(const ScoreAnalysis& analysis, std::uint32_t part) {
    const ReadToken* token = tokenAt(analysis, analysis.map->parts()[part].text.from.byte);
    if (token == nullptr || token->first != 'P') {
        return std::nullopt;
    }
    return token->text;
}

// The part (in parts()) that the "P" or "R" at `at` opens or replays.
std::optional<std::uint32_t> targetAt(const ScoreAnalysis& analysis, std::size_t at) {
    const ScoreMap& map = *analysis.map;
    for (const MapReference& reference : map.references()) {
        if (contains(reference.text, at)) {
            return reference.target;
        }
    }
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const std::optional<TextBytes> token = partToken(analysis, p);
        if (map.parts()[p].id != 0 && token && token->from <= at && at < token->to) {
            return p;
        }
    }
    return std::nullopt;
}

struct Command {
    char letter;
    const char* argument;
};

constexpr std::array<Command, 28> commands{{
    {'V', "d: 1 to 5"}, {'M', "[label]"},
    {'W', "[:][.]"},    {'H', "[:][.]"},
    {'Q', "[:][.]"},    {'I', "[:][.]"},
    {'S', "[:][.]"},    {'T', "[:][.]"},
    {'X', "[:][.]"},    {'$', ""},
    {'*', ""},          {'@', ""},
    {'_', ""},          {'K', "digit sign"},
    {'O', "d"},         {'>', "d"},
    {'<', "d"},         {'U', "[+|-] d"},
    {'(', ""},          {')', "d"},
    {'P', "[b]"},       {'R', "b"},
    {'=', "b"},         {'N', "letter"},
    {'Y', "letter"},    {'J', "letter form digits"},
    {'Z', "d"},         {'L', "d"},
}};

}  // namespace

std::optional<ByteRange> definitionAt(const ScoreAnalysis& analysis, std::string_view text,
                                      std::size_t offset) {
    if (!analysis.map) {
        return std::nullopt;
    }
    const TextConversion conversion(text);
    const std::size_t at = conversion.converted(offset);
    for (const MapReference& reference : analysis.map->references()) {
        if (contains(reference.text, at)) {
            const std::optional<TextBytes> token = partToken(analysis, reference.target);
            if (token) {
                return ByteRange{conversion.original(token->from), conversion.original(token->to)};
            }
        }
    }
    return std::nullopt;
}

std::vector<ByteRange> referencesAt(const ScoreAnalysis& analysis, std::string_view text,
                                    std::size_t offset, bool declaration) {
    std::vector<ByteRange> found;
    if (!analysis.map) {
        return found;
    }
    const TextConversion conversion(text);
    const std::optional<std::uint32_t> target = targetAt(analysis, conversion.converted(offset));
    if (!target) {
        return found;
    }
    const auto rangeOf = [&](std::size_t from, std::size_t to) {
        return ByteRange{conversion.original(from), conversion.original(to)};
    };
    if (declaration) {
        if (const std::optional<TextBytes> token = partToken(analysis, *target)) {
            found.push_back(rangeOf(token->from, token->to));
        }
    }
    std::set<std::uint32_t> told;  // a reference in a repeat group is read on every pass
    for (const MapReference& reference : analysis.map->references()) {
        if (reference.target == *target && told.insert(reference.text.from.byte).second) {
            found.push_back(rangeOf(reference.text.from.byte, reference.text.to.byte));
        }
    }
    return found;
}

std::vector<ByteRange> partFolds(const ScoreAnalysis& analysis, std::string_view text) {
    std::vector<ByteRange> folds;
    if (!analysis.map) {
        return folds;
    }
    const TextConversion conversion(text);
    for (const MapPart& part : analysis.map->parts()) {
        if (part.text.to.line > part.text.from.line) {
            folds.push_back(
                {conversion.original(part.text.from.byte), conversion.original(part.text.to.byte)});
        }
    }
    return folds;
}

std::vector<NoteLabel> noteLabels(const ScoreAnalysis& analysis, std::string_view text,
                                  std::size_t from, std::size_t to) {
    std::vector<NoteLabel> labels;
    if (!analysis.map) {
        return labels;
    }
    const TextConversion conversion(text);
    const NoteSpelling spelling(analysis.tokens, conversion.scoreText());
    std::set<std::uint32_t> told;
    for (const MapNote& note : analysis.map->notes()) {
        const std::size_t end = conversion.original(note.text.to.byte);
        if (end < from || end > to || !told.insert(note.text.from.byte).second) {
            continue;
        }
        labels.push_back(
            {end, noteName(note.pitch, spelling.at(note.text.from.byte, note.text.to.byte))});
    }
    return labels;
}

std::vector<CompletionOffer> completionsAt(const ScoreAnalysis& analysis, std::string_view text,
                                           std::size_t offset) {
    std::vector<CompletionOffer> offers;
    for (const Command& command : commands) {
        offers.push_back({CompletionKind::Command, std::string(1, command.letter), command.argument,
                          std::string(commandSummary(command.letter)),
                          std::string(1, command.letter)});
    }
    // The key in force: the last key signature read before the place.
    const TextConversion conversion(text);
    const std::size_t at = conversion.converted(offset);
    std::string key = "0#";
    for (const ReadToken& token : analysis.tokens) {
        if (token.text.to <= at && token.first == 'K' && token.text.to - token.text.from == 3) {
            key = {static_cast<char>(conversion.scoreText()[token.text.from + 1]),
                   static_cast<char>(conversion.scoreText()[token.text.from + 2])};
        }
    }
    static constexpr const char* letters = "CDEFGAB";
    static constexpr const char* sharpOrder = "FCGDAEB";
    static constexpr const char* flatOrder = "BEADGCF";
    const int count = key[0] >= '0' && key[0] <= '7' ? key[0] - '0' : 0;
    const std::string_view altered(key[1] == '&' ? flatOrder : sharpOrder,
                                   static_cast<std::size_t>(count));
    for (int degree = 0; degree <= 8; ++degree) {
        const char letter = letters[degree % 7];
        std::string name(1, letter);
        if (altered.find(letter) != std::string_view::npos) {
            name += key[1] == '&' ? "\u266D" : "\u266F";
        }
        name += std::to_string(4 + degree / 7);
        offers.push_back({CompletionKind::Degree, std::to_string(degree), name,
                          "degree " + std::to_string(degree) + " counted upward from C4: " + name,
                          std::to_string(degree)});
    }
    offers.push_back({CompletionKind::Skeleton, "measure of five voices",
                      "Q  V2 Q  V3 Q  V4 Q  V5 Q  M",
                      "one measure with a length letter for each voice, then the bar line",
                      "Q $1 V2 Q $2 V3 Q $3 V4 Q $4 V5 Q $5 M"});
    return offers;
}

}  // namespace quintora
