#include "driver/practice.h"

#include <algorithm>
#include <string_view>

#include "driver/label_text.h"
#include "driver/program_arguments.h"

namespace quintora {

namespace {

Error usageError(std::string detail) {
    return Error{ErrorKind::Usage, std::move(detail)};
}

bool isMeasureNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           text.find_first_not_of('0') != std::string_view::npos;
}

constexpr std::string_view labelPrefix = "label:";

bool isMeasure(std::string_view text) {
    return isMeasureNumber(text) ||
           (text.starts_with(labelPrefix) && text.size() > labelPrefix.size());
}

// "1,3" as bits 0 and 2; nullopt when an entry is not 1 to 5.
std::optional<std::uint8_t> voiceList(std::string_view text) {
    std::uint8_t voices = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string_view entry = text.substr(at, comma - at);
        if (entry.size() != 1 || entry[0] < '1' || entry[0] > '5') {
            return std::nullopt;
        }
        voices = static_cast<std::uint8_t>(voices | 1u << (entry[0] - '1'));
        if (comma == std::string_view::npos) {
            return voices;
        }
        at = comma + 1;
    }
}

constexpr std::uint8_t allVoices = 0x1F;

// "--name" of "--name=VALUE", or the whole argument.
std::string optionName(const std::string& argument) {
    return argument.substr(0, argument.find('='));
}

}  // namespace

Result<std::vector<std::string>> takePracticeOptions(const std::vector<std::string>& arguments,
                                                     const PracticeOptionSet& taken,
                                                     PracticeOptions& options) {
    std::vector<std::string> rest;
    if (arguments.empty()) {
        return rest;
    }
    rest.push_back(arguments[0]);
    std::uint8_t solo = 0;  // the voices named by every --solo together
    bool soloGiven = false;
    std::uint8_t mute = 0;
    const auto isFlag = [&taken](const std::string& name) {
        return (name == "--loop" && taken.loop) || (name == "--stems" && taken.stems);
    };
    const auto isValued = [&taken](const std::string& name) {
        return name == "--from" || name == "--to" || name == "--solo" || name == "--mute" ||
               (name == "--follow" && taken.follow);
    };
    bool dashes = false;  // "--" ended the options
    std::size_t i = 1;
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            dashes = true;
            ++i;
            break;
        }
        if (argument.size() <= 2 || !argument.starts_with("--")) {
            break;
        }
        // --name VALUE or --name=VALUE
        const std::string name = optionName(argument);
        std::optional<std::string> value;
        if (name.size() < argument.size()) {
            value = argument.substr(name.size() + 1);
        }
        const bool flag = isFlag(name);
        const bool valued = isValued(name);
        if (!flag && !valued) {
            return usageError("unknown option " + name);
        }
        if (flag) {
            if (value) {
                return usageError(name + " takes no value");
            }
            (name == "--loop" ? options.loop : options.stems) = true;
            continue;
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return usageError(name + " needs a value");
            }
            value = arguments[++i];
        }
        if (name == "--from" || name == "--to") {
            if (!isMeasure(*value)) {
                return usageError(name + " " + *value +
                                  ": a measure is a number from 1, or label:NAME");
            }
            (name == "--from" ? options.from : options.to) = *value;
        } else if (name == "--follow") {
            if (value->empty()) {
                return usageError("--follow needs a file name");
            }
            options.follow = *value;
        } else {
            const std::optional<std::uint8_t> voices = voiceList(*value);
            if (!voices) {
                return usageError(name + " " + *value +
                                  ": voices are 1 to 5, in a list such as 1,3");
            }
            if (name == "--solo") {
                solo |= *voices;
                soloGiven = true;
            } else {
                mute |= *voices;
            }
        }
    }
    // Read as the score or OUT, an option written after them would be a
    // file's name (a WAV named "--stems"), or make the count wrong.
    for (std::size_t after = i + 1; !dashes && after < arguments.size(); ++after) {
        const std::string name = optionName(arguments[after]);
        if (isFlag(name) || isValued(name)) {
            return optionAfterScore(name);
        }
    }
    const std::uint8_t unsoloed = soloGiven ? static_cast<std::uint8_t>(~solo & allVoices) : 0;
    options.silencedVoices = static_cast<std::uint8_t>(options.silencedVoices | mute | unsoloed);
    rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
    return rest;
}

std::vector<SlotSilence> voiceSilences(const ScoreMap& map, std::uint8_t voices) {
    std::vector<SlotSilence> silence;
    if ((voices & allVoices) == 0) {
        return silence;
    }
    const std::vector<MapNote>& notes = map.notes();
    for (const MapMeasure& measure : map.measures()) {
        std::uint8_t slots = 0;
        for (std::uint32_t n = measure.firstNote; n < measure.endNote; ++n) {
            if ((voices >> notes[n].voice & 1) != 0) {
                slots = static_cast<std::uint8_t>(slots | 1u << notes[n].slot);
            }
        }
        if (slots != 0) {
            silence.push_back({measure.firstFrame, measure.endFrame, slots});
        }
    }
    std::sort(silence.begin(), silence.end(), [](const SlotSilence& a, const SlotSilence& b) {
        return a.firstFrame < b.firstFrame;
    });
    return silence;
}

namespace {

// The heard measure `text` names: its index in `heard`, searching labels from
// `fromIndex` on.
Result<std::size_t> findMeasure(const ScoreMap& map, const std::vector<HeardMeasure>& heard,
                                const std::string& option, const std::string& text,
                                std::size_t fromIndex) {
    if (isMeasureNumber(text)) {
        const unsigned long number = std::stoul(text);
        if (number > heard.size()) {
            return usageError(option + " " + text + ": the song has " +
                              std::to_string(heard.size()) +
                              (heard.size() == 1 ? " measure" : " measures"));
        }
        return static_cast<std::size_t>(number - 1);
    }
    const std::string_view name = std::string_view(text).substr(labelPrefix.size());
    for (std::size_t i = fromIndex; i < heard.size(); ++i) {
        const MapMeasure& measure = map.measures()[heard[i].measure];
        if (measure.label != noIndex &&
            labelText(map.labelName(map.labels()[measure.label])) == name) {
            return i;
        }
    }
    return usageError(option + " " + text + ": no bar line " +
                      (fromIndex > 0 ? "from there on " : "") + "has the label " +
                      std::string(name));
}

}  // namespace

Result<PracticePlan> planPractice(const ScoreMap& map, const PracticeOptions& options) {
    PracticePlan plan;
    plan.render.loop = options.loop;
    plan.render.silence = voiceSilences(map, options.silencedVoices);
    plan.render.to = map.totalWords();
    plan.ranged = !options.from.empty() || !options.to.empty();
    if (plan.ranged || options.loop) {
        const std::vector<HeardMeasure> heard = heardMeasures(map);
        if (!plan.ranged) {
            // A loop of the whole song: its measures, for the status line.
            plan.firstMeasure = heard.empty() ? 0 : 1;
            plan.lastMeasure = static_cast<std::uint32_t>(heard.size());
            plan.words = plan.render.to;
            return plan;
        }
        std::size_t first = 0;
        if (!options.from.empty()) {
            Result<std::size_t> found = findMeasure(map, heard, "--from", options.from, 0);
            if (!found) {
                return found.error();
            }
            first = found.value();
        }
        std::size_t last = heard.empty() ? 0 : heard.size() - 1;
        if (!options.to.empty()) {
            Result<std::size_t> found = findMeasure(map, heard, "--to", options.to, first);
            if (!found) {
                return found.error();
            }
            last = found.value();
        }
        // Measures that last no time (a tempo of 0) make an empty range too.
        if (heard.empty() || last < first ||
            heard[last].start + heard[last].words <= heard[first].start) {
            return usageError("--from " + (options.from.empty() ? "1" : options.from) + " --to " +
                              (options.to.empty() ? "the end" : options.to) +
                              ": the range is empty");
        }
        plan.firstMeasure = heard[first].number;
        plan.lastMeasure = heard[last].number;
        // From the song's start when the range starts at its first measure,
        // so that nothing before a first bar is lost.
        plan.render.from = first == 0 ? 0 : heard[first].start;
        plan.render.to =
            last + 1 == heard.size() ? map.totalWords() : heard[last].start + heard[last].words;
    }
    plan.words = plan.render.to - plan.render.from;
    return plan;
}

std::string stemPath(const std::string& path, unsigned voice) {
    const std::size_t name = path.find_last_of("/\\");
    const std::size_t start = name == std::string::npos ? 0 : name + 1;
    std::size_t dot = path.rfind('.');
    // A dot that starts the name ("~/.wav") is no extension's.
    if (dot == std::string::npos || dot <= start) {
        dot = path.size();
    }
    return path.substr(0, dot) + "-v" + std::to_string(voice + 1) + path.substr(dot);
}

}  // namespace quintora
