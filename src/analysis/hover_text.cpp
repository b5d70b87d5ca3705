#include "analysis/hover_text.h"

#include <cstdio>
#include <vector>

#include "analysis/command_text.h"
#include "analysis/note_spelling.h"
#include "analysis/score_time.h"
#include "analysis/text_conversion.h"
#include "compiler/measure_numbers.h"

namespace quintora {

namespace {

bool contains(const TextRange& range, std::size_t at) {
    return range.from.byte <= at && at < range.to.byte;
}

std::string hexId(std::uint8_t id) {
    char out[3];
    std::snprintf(out, sizeof out, "%02X", id);
    return out;
}

// The hearings of one compiled note: the parts that play its frame list.
std::vector<NoteEvent> hearingsOf(const ScoreMap& map, const MapNote& note) {
    std::vector<NoteEvent> events;
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const std::span<const MapNote> notes = map.notesOf(map.parts()[p]);
        if (!notes.empty() && &note >= notes.data() && &note < notes.data() + notes.size()) {
            events.push_back(map.noteEvent(p, note));
        }
    }
    return events;
}

std::string noteHover(const ScoreMap& map, const MapNote& note, char spelling, std::size_t passes) {
    std::string text = "**" + noteName(note.pitch, spelling) + "**";
    text += note.pitch >= 73 ? ", pitch index " + std::to_string(note.pitch)
                             : ", semitone " + std::to_string(note.pitch) + " of 72";
    char hertz[32];
    std::snprintf(hertz, sizeof hertz, ", %.1f Hz", pitchFrequency(note.pitch));
    text += hertz;
    const std::vector<NoteEvent> events = hearingsOf(map, note);
    text += "\n\n" + lengthName(note.ticks);
    if (!events.empty()) {
        text += ", " + milliseconds(events[0].words);
    }
    text += "; voice " + std::to_string(note.voice + 1);
    // Its number in playing order in each hearing, the one --from takes.
    const std::vector<std::uint32_t> firstHeard = firstHeardNumbers(map);
    const auto heardNumber = [&](const NoteEvent& event) {
        const MapFrameList& list = map.frameLists()[map.parts()[event.part].frameList];
        return firstHeard[event.part] + (note.measure - list.firstMeasure);
    };
    const std::uint32_t written = writtenMeasureNumbers(map)[note.measure];
    std::vector<std::string> besides;
    if (!events.empty() && heardNumber(events[0]) != written) {
        besides.push_back("written measure " + std::to_string(written));
    }
    const MapMeasure& measure = map.measures()[note.measure];
    if (measure.label != noIndex) {
        besides.push_back("bar label `" + std::string(map.labelName(map.labels()[measure.label])) +
                          "`");
    }
    text += events.empty() ? "; written measure " + std::to_string(written)
                           : "; measure " + std::to_string(heardNumber(events[0]));
    for (std::size_t i = 0; i < besides.size(); ++i) {
        text += (i == 0 ? " (" : ", ") + besides[i] + (i + 1 == besides.size() ? ")" : "");
    }
    if (events.empty()) {
        text += ", never heard";
    } else {
        text += "\n\nheard at " + clockTime(events[0].start, map.totalWords()) + " in part " +
                std::to_string(map.parts()[events[0].part].number);
        if (events.size() > 1) {
            constexpr std::size_t named = 5;  // replays whose measure is named
            text += ", and " + std::to_string(events.size() - 1) + " more time" +
                    (events.size() > 2 ? "s" : "") + " (replayed: measure" +
                    (events.size() > 2 ? "s" : "");
            for (std::size_t i = 1; i < events.size() && i <= named; ++i) {
                text += (i == 1 ? " " : ", ") + std::to_string(heardNumber(events[i]));
            }
            text += events.size() > named + 1 ? ", ...)" : ")";
        }
    }
    if (passes > 1) {
        text += "\n\nin a repeat group: compiled " + std::to_string(passes) +
                " times, once a pass (this is the first)";
    }
    return text;
}

std::string partName(const MapPart& part) {
    return part.id != 0 ? "part " + hexId(part.id) : "part number " + std::to_string(part.number);
}

std::string referenceHover(const ScoreMap& map, const MapReference& reference) {
    const MapPart& target = map.parts()[reference.target];
    const MapPart& replay = map.parts()[reference.part];
    std::string text = "**R" + hexId(reference.id) + "** replays " + partName(target);
    text += "\n\n" + partName(target) + ": " +
            spanTime(target.start, target.words, map.totalWords()) + ", " +
            std::to_string(target.ticks) + " ticks";
    text += "\n\nthis replay (part " + std::to_string(replay.number) +
            "): " + spanTime(replay.start, replay.words, map.totalWords());
    return text;
}

}  // namespace

std::optional<HoverText> hoverAt(const ScoreAnalysis& analysis, std::string_view text,
                                 std::size_t offset) {
    if (!analysis.map) {
        return std::nullopt;
    }
    const ScoreMap& map = *analysis.map;
    const TextConversion conversion(text);
    const std::size_t at = conversion.converted(offset);
    const auto rangeOf = [&](const TextRange& range) {
        return ByteRange{conversion.original(range.from.byte), conversion.original(range.to.byte)};
    };
    for (const MapReference& reference : map.references()) {
        if (contains(reference.text, at)) {
            return HoverText{rangeOf(reference.text), referenceHover(map, reference)};
        }
    }
    for (const MapNote& note : map.notes()) {
        if (contains(note.text, at)) {
            std::size_t passes = 0;
            for (const MapNote& other : map.notes()) {
                passes += other.text.from.byte == note.text.from.byte ? 1 : 0;
            }
            const NoteSpelling spelling(analysis.tokens, conversion.scoreText());
            return HoverText{
                rangeOf(note.text),
                noteHover(map, note, spelling.at(note.text.from.byte, note.text.to.byte), passes)};
        }
    }
    const std::vector<std::uint8_t>& bytes = conversion.scoreText();
    for (const ReadToken& token : analysis.tokens) {
        if (token.text.from <= at && at < token.text.to) {
            std::string argument;
            for (std::size_t i = token.text.from + 1; i < token.text.to; ++i) {
                if (bytes[i] != '\n') {
                    argument += static_cast<char>(bytes[i]);
                }
            }
            std::string markdown = commandText(static_cast<char>(token.first), argument);
            if (markdown.empty()) {
                return std::nullopt;
            }
            return HoverText{
                {conversion.original(token.text.from), conversion.original(token.text.to)},
                std::move(markdown)};
        }
    }
    return std::nullopt;
}

}  // namespace quintora
