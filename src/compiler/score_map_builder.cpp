#include "compiler/score_map_builder.h"

#include <algorithm>
#include <array>
#include <memory>

#include "compiler/compile_score.h"
#include "compiler/map_timing.h"
#include "tables/sound_tables.h"

namespace quintora {

namespace {

// Bytes of the well-formed UTF-8 character at `text[i]`, ending before `end`,
// or 1 when none starts there.
std::size_t characterLength(std::span<const std::uint8_t> text, std::size_t i, std::size_t end) {
    const std::uint8_t lead = text[i];
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    if (i + length > end || text[i + 1] < low || text[i + 1] > high) {
        return 1;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (text[i + k] < 0x80 || text[i + k] > 0xBF) {
            return 1;
        }
    }
    return length;
}

// Offsets in 32 bits; what lies beyond shows as the largest.
std::uint32_t clamped(std::size_t offset) {
    return offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offset);
}

// Gives back the room a record does not use, unless that is little.
template <typename Records>
void fitToSize(Records& records) {
    if (records.capacity() - records.size() > records.size() / 16 + 16) {
        records.shrink_to_fit();
    }
}

TextRange rangeOf(TextPoint from, TextPoint to) {
    return to.byte < from.byte ? TextRange{from, from} : TextRange{from, to};
}

// Whether two waveforms of the score sound the same: the same number, or two
// definitions that give the same table ("J" can make them so). The tables
// are built only when that is asked.
class SameWaveTables {
public:
    explicit SameWaveTables(const WaveDefinitions& waves) : waves_(waves) {}

    bool operator()(std::uint8_t a, std::uint8_t b) {
        if (a == b) {
            return true;
        }
        if (a >= waveCount || b >= waveCount) {
            return false;
        }
        if (!tables_) {
            tables_ = std::make_unique<std::array<std::int8_t, waveCount * waveTableLength>>();
            buildWaveTables(waves_, *tables_);
        }
        const auto table = [this](std::uint8_t w) {
            return tables_->begin() + std::ptrdiff_t{w} * waveTableLength;
        };
        return std::equal(table(a), table(a) + waveTableLength, table(b));
    }

private:
    const WaveDefinitions& waves_;
    std::unique_ptr<std::array<std::int8_t, waveCount * waveTableLength>> tables_;
};

}  // namespace

ScoreMapBuilder::ScoreMapBuilder(std::span<const std::uint8_t> scoreText, const ScoreArena& arena)
    : text_(scoreText), arena_(arena) {
    map_.parts_.emplace_back();  // the list head, filled by finish
    sounding_.fill(noIndex);
    slotNote_.fill(noIndex);
    // Room for all that the arena can hold, or that the text can write if
    // that is less, so that the records are not copied as they grow: every
    // measure writes a frame, at most five notes start in one, and the arena
    // holds at most maxFrames; a note or a bar line takes at least one byte.
    constexpr std::size_t maxFrames = (arenaSize - 38 - frameSize) / frameSize;
    map_.notes_.reserve(std::min(voiceCount * maxFrames, scoreText.size()));
    map_.measures_.reserve(std::min(maxFrames, scoreText.size()));
    map_.labels_.reserve(std::min(maxFrames, scoreText.size()));
    map_.labelBytes_.reserve(std::min(4 * maxFrames, scoreText.size()));
}

// Positions come in reading order, so the text is walked forward once; after
// a jump back the walk resumes from the repeat group's start.
TextPoint ScoreMapBuilder::resolve(std::size_t at) {
    at = std::min(at, text_.size());
    if (at < cursorByte_) {
        if (at >= lineStartByte_) {
            cursor_ = lineStart_;
            cursorByte_ = lineStartByte_;
        } else if (at >= repeatByte_) {
            cursor_ = repeatPoint_;
            cursorByte_ = repeatByte_;
            lineStart_ = repeatLine_;
            lineStartByte_ = repeatLineByte_;
        } else {
            cursor_ = lineStart_ = TextPoint{};
            cursorByte_ = lineStartByte_ = 0;
        }
    }
    std::size_t i = cursorByte_;
    std::uint32_t line = cursor_.line;
    std::uint32_t column = cursor_.column;
    const std::uint8_t* bytes = text_.data();
    while (i < at) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x80) {
            i += characterLength(text_, i, at);
            ++column;
        } else if (b != '\n') {
            ++i;
            ++column;
        } else {
            ++i;
            ++line;
            column = 1;
            lineStart_ = TextPoint{clamped(i), line, 1};
            lineStartByte_ = i;
        }
    }
    cursorByte_ = i;
    cursor_ = TextPoint{clamped(i), line, column};
    return cursor_;
}

void ScoreMapBuilder::partOpened(std::size_t at) {
    partFrom_ = resolve(at);
}

void ScoreMapBuilder::measureOpened(std::size_t at) {
    measureFrom_ = resolve(at);
}

void ScoreMapBuilder::repeatOpened(std::size_t at) {
    repeatPoint_ = resolve(at);
    repeatByte_ = cursorByte_;
    repeatLine_ = lineStart_;
    repeatLineByte_ = lineStartByte_;
}

void ScoreMapBuilder::readJumped(std::size_t to) {
    if (to == repeatByte_) {
        cursor_ = repeatPoint_;
        cursorByte_ = repeatByte_;
        lineStart_ = repeatLine_;
        lineStartByte_ = repeatLineByte_;
    } else {
        resolve(to);
    }
}

void ScoreMapBuilder::noteRead(std::uint8_t voice, std::span<const NoteEntry> entries,
                               TextBytes text) {
    const TextPoint from = resolve(text.from);
    TextRange range{from, from};
    if (text.to == text.from + 1) {
        // One character, the most common note: no walk needed.
        range.to = TextPoint{from.byte + 1, from.line, from.column + 1};
        if (from.byte != 0xFFFFFFFFu) {
            cursor_ = range.to;
            cursorByte_ = text.to;
        }
    } else {
        range = rangeOf(from, resolve(text.to));
    }
    for (const NoteEntry& entry : entries) {
        VoicePending& pending = pending_[voice];
        pending.entries[pending.count++] =
            Pending{range, entry.duration, noteClass(entry.code) != NoteClass::Rest};
    }
}

std::uint32_t ScoreMapBuilder::listAt(std::uint32_t offset) {
    // Lists are written forward: a new one can only be the latest.
    if (map_.frameLists_.empty() || map_.frameLists_.back().offset != offset) {
        MapFrameList list;
        list.offset = offset;
        list.firstMeasure = list.endMeasure = static_cast<std::uint32_t>(map_.measures_.size());
        list.firstNote = list.endNote = static_cast<std::uint32_t>(map_.notes_.size());
        map_.frameLists_.push_back(list);
    }
    return static_cast<std::uint32_t>(map_.frameLists_.size() - 1);
}

// Walks the frames just written beside each voice's entries: the frame
// builder cut the time line at every entry's end, so each entry covers whole
// frames, and the pitch it sounds at is in its slot of each of them.
void ScoreMapBuilder::measureBuilt(const FlushedMeasure& flushed) {
    lastMeasure_ = noIndex;
    if (flushed.endFrame == flushed.firstFrame) {
        for (VoicePending& voice : pending_) {
            voice.count = 0;
        }
        return;
    }
    const std::uint32_t listIndex = listAt(flushed.frameList);
    MapFrameList& list = map_.frameLists_[listIndex];
    if (slotList_ != listIndex) {
        slotList_ = listIndex;
        slotNote_.fill(noIndex);
    }
    const auto measureIndex = static_cast<std::uint32_t>(map_.measures_.size());
    MapMeasure measure;
    measure.frameList = listIndex;
    measure.startTick = static_cast<std::uint32_t>(list.ticks);
    measure.firstFrame = flushed.firstFrame;
    measure.endFrame = flushed.endFrame;
    measure.firstNote = static_cast<std::uint32_t>(map_.notes_.size());
    measure.text = rangeOf(measureFrom_, resolve(flushed.textEnd));

    std::array<std::size_t, voiceCount> next{};    // each voice's current entry
    std::array<std::uint32_t, voiceCount> left{};  // its ticks still to come
    for (std::size_t v = 0; v < voiceCount; ++v) {
        left[v] = pending_[v].count == 0 ? 0 : pending_[v].entries[0].ticks;
        sounding_[v] = noIndex;
    }
    std::uint32_t tick = measure.startTick;
    for (std::uint32_t at = flushed.firstFrame; at < flushed.endFrame; at += frameSize) {
        const std::uint8_t duration = arena_.bytes[at];
        for (std::size_t v = 0; v < voiceCount; ++v) {
            if (next[v] >= pending_[v].count) {
                continue;  // the voice rests to the end of the measure
            }
            const Pending& entry = pending_[v].entries[next[v]];
            if (entry.sounds) {
                const std::uint8_t slot = flushed.slotOfVoice[v];
                const std::uint8_t pitch = arena_.bytes[at + 1 + slot];
                if (sounding_[v] == noIndex || map_.notes_[sounding_[v]].pitch != pitch) {
                    const auto voice = static_cast<std::uint8_t>(v);
                    MapNote note{entry.text, tick, measureIndex, 0, voice, slot, pitch};
                    // The slot's note before it has ended: a slot sounds one
                    // voice a frame. Ended right here at this pitch, it goes on.
                    if (const std::uint32_t before = slotNote_[slot]; before != noIndex) {
                        const MapNote& last = map_.notes_[before];
                        note.continues = last.pitch == pitch && last.startTick + last.ticks == tick;
                    }
                    sounding_[v] = slotNote_[slot] = static_cast<std::uint32_t>(map_.notes_.size());
                    map_.notes_.push_back(note);
                }
                map_.notes_[sounding_[v]].ticks =
                    static_cast<std::uint16_t>(map_.notes_[sounding_[v]].ticks + duration);
            }
            left[v] -= duration;
            if (left[v] == 0) {
                ++next[v];
                sounding_[v] = noIndex;
                left[v] = next[v] < pending_[v].count ? pending_[v].entries[next[v]].ticks : 0;
            }
        }
        tick += duration;
    }
    for (VoicePending& voice : pending_) {
        voice.count = 0;
    }
    measure.ticks = tick - measure.startTick;
    measure.endNote = static_cast<std::uint32_t>(map_.notes_.size());
    map_.measures_.push_back(measure);
    list.ticks = tick;
    list.endMeasure = measureIndex + 1;
    list.endNote = measure.endNote;
    lastMeasure_ = measureIndex;
}

void ScoreMapBuilder::labelRead(TextBytes text) {
    if (lastMeasure_ == noIndex) {
        return;  // its bar line ended no measure
    }
    MapLabel label;
    const TextPoint from = resolve(text.from);
    label.text = rangeOf(from, resolve(text.to));
    label.nameAt = static_cast<std::uint32_t>(map_.labelBytes_.size());
    label.nameSize = static_cast<std::uint32_t>(text.to - text.from);
    map_.labelBytes_.append(reinterpret_cast<const char*>(text_.data() + text.from),
                            text.to - text.from);
    label.measure = lastMeasure_;
    map_.measures_[lastMeasure_].label = static_cast<std::uint32_t>(map_.labels_.size());
    map_.labels_.push_back(label);
}

std::uint32_t ScoreMapBuilder::partOfHeader(std::uint32_t header) const {
    // Headers are written forward: the parts lie in the order of their offsets.
    const auto found = std::lower_bound(
        map_.parts_.begin(), map_.parts_.end(), header,
        [](const MapPart& part, std::uint32_t offset) { return part.header < offset; });
    return found != map_.parts_.end() && found->header == header
               ? static_cast<std::uint32_t>(found - map_.parts_.begin())
               : 0;
}

void ScoreMapBuilder::partClosed(std::uint32_t header, std::size_t textEnd) {
    MapPart part;
    part.header = header;
    part.text = rangeOf(partFrom_, resolve(textEnd));
    map_.parts_.push_back(part);
}

void ScoreMapBuilder::referenceRead(TextBytes text, std::uint8_t id, std::uint32_t target) {
    MapReference reference;
    reference.id = id;
    reference.target = partOfHeader(target);
    reference.part = static_cast<std::uint32_t>(map_.parts_.size());
    const TextPoint from = resolve(text.from);
    reference.text = rangeOf(from, resolve(text.to));
    map_.references_.push_back(reference);
}

ScoreMap ScoreMapBuilder::finish(const WaveDefinitions& waves) {
    const SoundTables& timing = mapTimingTables();
    std::uint64_t start = 0;
    std::uint32_t number = 0;
    const MapPart* heardBefore = nullptr;  // the latest part that sounds
    SameWaveTables sameTables(waves);
    // The slots whose note at the start of `part` goes on from the sound that
    // `before` ended with: the same pitch in its last frame and in the first
    // of `part`, from the same table.
    const auto joinedSlots = [this, &sameTables](const MapPart& before, const MapPart& part) {
        const MapFrameList& ended = map_.frameLists_[before.frameList];
        const std::uint32_t last = map_.measures_[ended.endMeasure - 1].endFrame - frameSize;
        const std::uint32_t first = map_.frameLists_[part.frameList].offset;
        std::uint8_t slots = 0;
        for (std::size_t s = 0; s < part.waves.size(); ++s) {
            const std::uint8_t pitch = arena_.bytes[last + 1 + s];
            if (pitch != 0 && pitch == arena_.bytes[first + 1 + s] &&
                sameTables(before.waves[s], part.waves[s])) {
                slots = static_cast<std::uint8_t>(slots | 1u << s);
            }
        }
        return slots;
    };
    for (std::uint32_t p = 0; p < map_.parts_.size(); ++p) {
        MapPart& part = map_.parts_[p];
        const PartHeader header = arena_.header(part.header);
        part.id = header.id;
        part.tempo = header.tempo;
        part.tempoUnit = header.tempoUnit;
        part.waves = header.waves;
        Frame oneTick;
        oneTick.duration = 1;
        part.wordsPerTick = frameWords(timing, header, oneTick);
        // A part's own frames follow its header slot; any other list is the
        // one of an earlier part, which "R" named.
        part.owner = header.frames == part.header + partHeaderSize
                         ? p
                         : partOfHeader(header.frames - partHeaderSize);
        // A replay's header keeps the id of the part written before it ("R"
        // leaves it as it was): the one it plays is the one it is heard as.
        if (part.owner != p) {
            part.id = map_.parts_[part.owner].id;
        }
        const auto list = std::lower_bound(
            map_.frameLists_.begin(), map_.frameLists_.end(), header.frames,
            [](const MapFrameList& l, std::uint32_t offset) { return l.offset < offset; });
        if (list != map_.frameLists_.end() && list->offset == header.frames) {
            part.frameList = static_cast<std::uint32_t>(list - map_.frameLists_.begin());
            part.ticks = list->ticks;
        }
        part.start = start;
        part.words = part.ticks * part.wordsPerTick;
        start += part.words;
        if (part.words > 0) {
            part.number = ++number;
            if (heardBefore != nullptr) {
                part.joinedSlots = joinedSlots(*heardBefore, part);
            }
            heardBefore = &part;
        }
    }
    map_.totalWords_ = start;
    // The records grew by doubling: give back what is left over, so that the
    // map costs what it holds.
    fitToSize(map_.notes_);
    fitToSize(map_.measures_);
    fitToSize(map_.labels_);
    fitToSize(map_.labelBytes_);
    fitToSize(map_.frameLists_);
    fitToSize(map_.parts_);
    return std::move(map_);
}

namespace {

// Tells two observers the same, in order.
class BothObservers final : public CompileObserver {
public:
    BothObservers(CompileObserver& first, CompileObserver& second)
        : first_(first), second_(second) {}

    void partOpened(std::size_t at) override {
        first_.partOpened(at);
        second_.partOpened(at);
    }

    void measureOpened(std::size_t at) override {
        first_.measureOpened(at);
        second_.measureOpened(at);
    }

    void repeatOpened(std::size_t at) override {
        first_.repeatOpened(at);
        second_.repeatOpened(at);
    }

    void readJumped(std::size_t to) override {
        first_.readJumped(to);
        second_.readJumped(to);
    }

    void noteRead(std::uint8_t voice, std::span<const NoteEntry> entries, TextBytes text) override {
        first_.noteRead(voice, entries, text);
        second_.noteRead(voice, entries, text);
    }

    void measureBuilt(const FlushedMeasure& measure) override {
        first_.measureBuilt(measure);
        second_.measureBuilt(measure);
    }

    void labelRead(TextBytes text) override {
        first_.labelRead(text);
        second_.labelRead(text);
    }

    void partClosed(std::uint32_t header, std::size_t textEnd) override {
        first_.partClosed(header, textEnd);
        second_.partClosed(header, textEnd);
    }

    void referenceRead(TextBytes text, std::uint8_t id, std::uint32_t target) override {
        first_.referenceRead(text, id, target);
        second_.referenceRead(text, id, target);
    }

    void tokenRead(std::uint8_t first, TextBytes text, std::uint8_t voice) override {
        first_.tokenRead(first, text, voice);
        second_.tokenRead(first, text, voice);
    }

private:
    CompileObserver& first_;
    CompileObserver& second_;
};

}  // namespace

MappedScore compileScoreWithMap(std::span<const std::uint8_t> scoreText, CompileObserver* also) {
    MappedScore mapped;
    mapped.score = std::make_unique<CompiledScore>();
    auto compilation = std::make_unique<Compilation>(scoreText, *mapped.score);
    // On the heap: it holds a voice buffer's worth of entries per voice.
    auto builder = std::make_unique<ScoreMapBuilder>(scoreText, mapped.score->arena);
    BothObservers both(*builder, also != nullptr ? *also : *builder);
    compilation->observer = also != nullptr ? static_cast<CompileObserver*>(&both) : builder.get();
    compilation->run();
    mapped.map = std::make_unique<ScoreMap>(builder->finish(mapped.score->waveDefinitions));
    return mapped;
}

}  // namespace quintora
