// The engine of the browser player: the player's own run (runProgramOnBytes)
// on a score's bytes, with the console and the sound kept in memory, and for
// the editor the fault's true place and the score map of that one run (and,
// when asked, the MIDI file quintora-export writes from that map). The
// page and quintora.js call these functions; nothing here touches a file, a
// device or the clock, and nothing reads the compiler's workings.
//
// Every record handed to JavaScript is a run of 32-bit words whose fields are
// listed once, below; quintoraLayout() gives quintora.js their places, so the
// two sides cannot disagree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/keyboard.h"
#include "audio/memory_wave_device.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "compiler/compile_error.h"
#include "compiler/score_map.h"
#include "driver/diagnostic.h"
#include "driver/exit_code.h"
#include "driver/practice.h"
#include "driver/process_console.h"
#include "driver/run_program.h"
#include "map_notes.h"
#include "midi/midi_file.h"
#include "record_layout.h"
#include "score/compiled_score.h"
#include "tables/sound_tables.h"

namespace quintora {

namespace {

// The fields of each record, in order; a 64-bit count is two fields, its
// low word first. X(type, name).
#define QUINTORA_WEB_PART(X)    \
    X(std::uint32_t, startLow)  \
    X(std::uint32_t, startHigh) \
    X(std::uint32_t, wordsLow)  \
    X(std::uint32_t, wordsHigh) \
    X(std::uint32_t, number)    \
    X(std::uint32_t, id)

#define QUINTORA_WEB_MEASURE(X) \
    X(std::uint32_t, startLow)  \
    X(std::uint32_t, startHigh) \
    X(std::uint32_t, words)     \
    X(std::uint32_t, from)      \
    X(std::uint32_t, to)        \
    X(std::uint32_t, index)

#define QUINTORA_WEB_NOTE(X)    \
    X(std::uint32_t, startLow)  \
    X(std::uint32_t, startHigh) \
    X(std::uint32_t, wordsLow)  \
    X(std::uint32_t, wordsHigh) \
    X(std::uint32_t, voice)     \
    X(std::uint32_t, slot)      \
    X(std::uint32_t, pitch)     \
    X(std::uint32_t, from)      \
    X(std::uint32_t, to)        \
    X(std::uint32_t, measure)   \
    X(std::uint32_t, indexLow)  \
    X(std::uint32_t, indexHigh) \
    X(std::uint32_t, continues) \
    X(std::uint32_t, firstText) \
    X(std::uint32_t, textCount)

// The text of a note, as byte offsets.
#define QUINTORA_WEB_TEXT(X) \
    X(std::uint32_t, from)   \
    X(std::uint32_t, to)

// A list of note events or sounds (see the map's calls below): `found` is 0
// when the map asked for is no longer kept. Each item's texts are
// `textCount` of `texts` from `firstText`: an event's one, a sound's every
// note's.
#define QUINTORA_WEB_NOTE_LIST(X) \
    X(std::uint32_t, found)       \
    X(const WebNote*, items)      \
    X(std::uint32_t, count)       \
    X(const WebText*, texts)

// What one run leaves for the caller. The fault, when the status is that of
// a fault in the score: the code, the line and column of the message, the
// true line and column (from 1) in the text, its description. The map of the
// score (status 0): its length in words, the parts and measures as heard
// (a replayed part or a repeated group is heard again, with the same text),
// and the map kept for reading its note events (`map`, 0 for none; see
// quintoraMapNotes), their count, the lowest and highest pitch and the longest
// event (each with whether it goes on with the sound of the one before it in
// its slot), and the count of sounds they make. Text places are byte offsets in the converted text.
// The MIDI file (a MIDI run, status 0): its bytes, or when the song is too
// long for one, why (else an empty text). The practice plan (a practice
// run): the song's word the sound starts at, its length, the first and last
// measure played (numbers in playing order, 0 when the whole song is asked
// for without a loop), whether it loops, or why the options do not make a
// plan (else an empty text).
#define QUINTORA_WEB_RUN(X)          \
    X(std::int32_t, status)          \
    X(const std::uint8_t*, console)  \
    X(std::uint32_t, consoleBytes)   \
    X(const std::uint16_t*, pcm)     \
    X(std::uint32_t, pcmBytes)       \
    X(std::int32_t, errorCode)       \
    X(std::int32_t, errorLine)       \
    X(std::int32_t, errorColumn)     \
    X(std::int32_t, errorTrueLine)   \
    X(std::int32_t, errorTrueColumn) \
    X(const char*, errorText)        \
    X(std::uint32_t, totalWordsLow)  \
    X(std::uint32_t, totalWordsHigh) \
    X(const WebPart*, parts)         \
    X(std::uint32_t, partCount)      \
    X(const WebMeasure*, measures)   \
    X(std::uint32_t, measureCount)   \
    X(std::uint32_t, map)            \
    X(std::uint32_t, noteCountLow)   \
    X(std::uint32_t, noteCountHigh)  \
    X(std::uint32_t, soundCountLow)  \
    X(std::uint32_t, soundCountHigh) \
    X(std::uint32_t, lowPitch)       \
    X(std::uint32_t, highPitch)      \
    X(std::uint32_t, longestWords)   \
    X(const std::uint8_t*, midi)     \
    X(std::uint32_t, midiBytes)      \
    X(const char*, midiError)        \
    X(std::uint32_t, planFromLow)    \
    X(std::uint32_t, planFromHigh)   \
    X(std::uint32_t, planWordsLow)   \
    X(std::uint32_t, planWordsHigh)  \
    X(std::uint32_t, firstMeasure)   \
    X(std::uint32_t, lastMeasure)    \
    X(std::uint32_t, planLoop)       \
    X(const char*, practiceError)

#define QUINTORA_WEB_FIELD(type, name) type name{};

struct WebPart {
    QUINTORA_WEB_PART(QUINTORA_WEB_FIELD)
};

struct WebMeasure {
    QUINTORA_WEB_MEASURE(QUINTORA_WEB_FIELD)
};

struct WebNote {
    QUINTORA_WEB_NOTE(QUINTORA_WEB_FIELD)
};

struct WebText {
    QUINTORA_WEB_TEXT(QUINTORA_WEB_FIELD)
};

struct WebNoteList {
    QUINTORA_WEB_NOTE_LIST(QUINTORA_WEB_FIELD)
};

struct WebRun {
    QUINTORA_WEB_RUN(QUINTORA_WEB_FIELD)
};

// Every field one 32-bit word (pointers included, in 32-bit WebAssembly).
#define QUINTORA_WEB_COUNT(type, name) +1
static_assert(sizeof(WebPart) == 4 * (0 QUINTORA_WEB_PART(QUINTORA_WEB_COUNT)));
static_assert(sizeof(WebMeasure) == 4 * (0 QUINTORA_WEB_MEASURE(QUINTORA_WEB_COUNT)));
static_assert(sizeof(WebNote) == 4 * (0 QUINTORA_WEB_NOTE(QUINTORA_WEB_COUNT)));
static_assert(sizeof(WebText) == 4 * (0 QUINTORA_WEB_TEXT(QUINTORA_WEB_COUNT)));
static_assert(sizeof(WebNoteList) == 4 * (0 QUINTORA_WEB_NOTE_LIST(QUINTORA_WEB_COUNT)));
static_assert(sizeof(WebRun) == 4 * (0 QUINTORA_WEB_RUN(QUINTORA_WEB_COUNT)));

// How far a run goes: the check, or with the sound (kept, or dropped for the
// benchmarks), or with the MIDI file instead of the sound, or with the sound
// of the practice plan (kept).
enum class RunMode { Check = 0, Render = 1, RenderAndDiscard = 2, Midi = 3, Practice = 4 };

// The layout as JSON (see record_layout.h), then the exit statuses and the
// run modes.
std::string layoutJson() {
    RecordLayout layout;
#define QUINTORA_WEB_JSON_PART(type, name) QUINTORA_LAYOUT_FIELD(layout, WebPart, type, name)
#define QUINTORA_WEB_JSON_MEASURE(type, name) QUINTORA_LAYOUT_FIELD(layout, WebMeasure, type, name)
#define QUINTORA_WEB_JSON_NOTE(type, name) QUINTORA_LAYOUT_FIELD(layout, WebNote, type, name)
#define QUINTORA_WEB_JSON_TEXT(type, name) QUINTORA_LAYOUT_FIELD(layout, WebText, type, name)
#define QUINTORA_WEB_JSON_NOTE_LIST(type, name) \
    QUINTORA_LAYOUT_FIELD(layout, WebNoteList, type, name)
#define QUINTORA_WEB_JSON_RUN(type, name) QUINTORA_LAYOUT_FIELD(layout, WebRun, type, name)
    layout.record("run", sizeof(WebRun), [&] { QUINTORA_WEB_RUN(QUINTORA_WEB_JSON_RUN) });
    layout.record("part", sizeof(WebPart), [&] { QUINTORA_WEB_PART(QUINTORA_WEB_JSON_PART) });
    layout.record("measure", sizeof(WebMeasure),
                  [&] { QUINTORA_WEB_MEASURE(QUINTORA_WEB_JSON_MEASURE) });
    layout.record("note", sizeof(WebNote), [&] { QUINTORA_WEB_NOTE(QUINTORA_WEB_JSON_NOTE) });
    layout.record("text", sizeof(WebText), [&] { QUINTORA_WEB_TEXT(QUINTORA_WEB_JSON_TEXT) });
    layout.record("noteList", sizeof(WebNoteList),
                  [&] { QUINTORA_WEB_NOTE_LIST(QUINTORA_WEB_JSON_NOTE_LIST) });
    std::string& json = layout.json();
    const auto code = [](ExitCode c) { return std::to_string(static_cast<int>(c)); };
    json += "\"exit\":{\"success\":" + code(ExitCode::Success) +
            ",\"usage\":" + code(ExitCode::Usage) + ",\"memory\":" + code(ExitCode::Memory) +
            ",\"score\":" + code(ExitCode::Score) + ",\"device\":" + code(ExitCode::Device) + "},";
    json += "\"mode\":{\"check\":" + std::to_string(static_cast<int>(RunMode::Check)) +
            ",\"render\":" + std::to_string(static_cast<int>(RunMode::Render)) +
            ",\"discard\":" + std::to_string(static_cast<int>(RunMode::RenderAndDiscard)) +
            ",\"midi\":" + std::to_string(static_cast<int>(RunMode::Midi)) +
            ",\"practice\":" + std::to_string(static_cast<int>(RunMode::Practice)) + "}}";
    return json;
}

// The console of one run in memory: what the player writes on its console
// and standard output, in order. Standard error (the person's diagnostic)
// is left out; the page shows the fault in the editor instead.
class MemoryConsole final : public ProgramConsole {
public:
    void writeConsole(std::string_view bytes) override { append(bytes); }

    void writeOutput(std::string_view bytes) override { append(bytes); }

    void writeError(std::string_view) override {}

    std::vector<std::uint8_t> written;

private:
    void append(std::string_view more) { written.insert(written.end(), more.begin(), more.end()); }
};

// Everything the last run owns; the next run replaces it.
struct RunStore {
    WebRun run;
    MemoryConsole console;
    std::string errorText;
    std::vector<WebPart> parts;
    std::vector<WebMeasure> measures;
    std::vector<std::uint8_t> midi;
    std::string midiError;
    std::string practiceError;
    std::unique_ptr<MemoryWaveDevice> device;
};

RunStore store;

// The maps of the last few runs that compiled, for the roll (the page reads
// the notes of the text it shows while later edits are checked), newest
// last. Each is a few MB at most, whatever the song's length.
constexpr std::size_t keptMapCount = 4;
std::vector<std::pair<std::uint32_t, std::unique_ptr<MapNotes>>> keptMaps;
std::uint32_t lastMapId = 0;

const MapNotes* keptMap(std::uint32_t id) {
    for (const auto& [kept, notes] : keptMaps) {
        if (kept == id) {
            return notes.get();
        }
    }
    return nullptr;
}

// The last list of notes handed out; the next call replaces it.
WebNoteList noteList;
std::vector<WebNote> listedNotes;
std::vector<WebText> listedTexts;

void setWords(std::uint32_t& low, std::uint32_t& high, std::uint64_t words) {
    low = static_cast<std::uint32_t>(words);
    high = static_cast<std::uint32_t>(words >> 32);
}

std::uint32_t offsetOf(const TextPoint& point) {
    return static_cast<std::uint32_t>(point.byte);
}

// The map's parts that sound, its measures as heard and its note events.
void keepMap(const ScoreMap& map) {
    setWords(store.run.totalWordsLow, store.run.totalWordsHigh, map.totalWords());
    for (std::uint32_t p = 0; p < map.parts().size(); ++p) {
        const MapPart& part = map.parts()[p];
        if (part.number != 0) {
            WebPart heard;
            setWords(heard.startLow, heard.startHigh, part.start);
            setWords(heard.wordsLow, heard.wordsHigh, part.words);
            heard.number = part.number;
            heard.id = part.id;
            store.parts.push_back(heard);
        }
        for (const MapMeasure& measure : map.measuresOf(part)) {
            WebMeasure heard;
            setWords(heard.startLow, heard.startHigh, map.startOf(part, measure));
            heard.words = measure.ticks * part.wordsPerTick;
            heard.from = offsetOf(measure.text.from);
            heard.to = offsetOf(measure.text.to);
            heard.index = static_cast<std::uint32_t>(&measure - map.measures().data());
            store.measures.push_back(heard);
        }
    }
    auto kept = std::make_unique<MapNotes>(map);
    setWords(store.run.noteCountLow, store.run.noteCountHigh, kept->eventCount());
    setWords(store.run.soundCountLow, store.run.soundCountHigh, kept->soundCount());
    store.run.lowPitch = kept->lowPitch();
    store.run.highPitch = kept->highPitch();
    store.run.longestWords = static_cast<std::uint32_t>(kept->longestWords());
    if (keptMaps.size() == keptMapCount) {
        keptMaps.erase(keptMaps.begin());
    }
    store.run.map = ++lastMapId;
    keptMaps.emplace_back(lastMapId, std::move(kept));
}

// One event or sound for JavaScript: its first event, its number, its
// length and its texts.
void list(std::uint64_t index, const NoteEvent& event, std::uint64_t words,
          std::span<const TextRange> texts) {
    WebNote note;
    setWords(note.startLow, note.startHigh, event.start);
    setWords(note.wordsLow, note.wordsHigh, words);
    note.voice = event.voice + 1u;
    note.slot = event.slot;
    note.pitch = event.pitch;
    note.from = offsetOf(event.text.from);
    note.to = offsetOf(event.text.to);
    note.measure = event.measure;
    setWords(note.indexLow, note.indexHigh, index);
    note.continues = event.continues ? 1 : 0;
    note.firstText = static_cast<std::uint32_t>(listedTexts.size());
    note.textCount = static_cast<std::uint32_t>(texts.size());
    for (const TextRange& text : texts) {
        listedTexts.push_back({offsetOf(text.from), offsetOf(text.to)});
    }
    listedNotes.push_back(note);
}

const WebNoteList* listed() {
    noteList = WebNoteList{};
    noteList.found = 1;
    noteList.items = listedNotes.data();
    noteList.count = static_cast<std::uint32_t>(listedNotes.size());
    noteList.texts = listedTexts.data();
    return &noteList;
}

// `events` as the list handed to JavaScript.
const WebNoteList* listOf(const std::vector<MapNotes::Numbered>& events) {
    listedNotes.clear();
    listedTexts.clear();
    listedNotes.reserve(events.size());
    for (const MapNotes::Numbered& numbered : events) {
        list(numbered.index, numbered.event, numbered.event.words,
             std::span<const TextRange>(&numbered.event.text, 1));
    }
    return listed();
}

// `sounds` as the list handed to JavaScript: the page's roll shows what is
// heard, one bar a sound.
const WebNoteList* listOf(const std::vector<MapNotes::Sound>& sounds) {
    listedNotes.clear();
    listedTexts.clear();
    listedNotes.reserve(sounds.size());
    for (const MapNotes::Sound& sound : sounds) {
        list(sound.index, sound.event, sound.words, sound.texts);
    }
    return listed();
}

const WebNoteList* notFound() {
    listedNotes.clear();
    listedTexts.clear();
    noteList = WebNoteList{};
    return &noteList;
}

std::uint64_t wordsOf(std::uint32_t low, std::uint32_t high) {
    return (std::uint64_t{high} << 32) | low;
}

// The sound of the player's plan for `options`, once through: a loop is one
// pass, which the page plays over and over (each pass of the player's loop
// starts from the same state, so its words are the pass's again).
Result<RenderOutcome> renderPractice(const CompiledScore& score, const SoundTables& tables,
                                     const ScoreMap& map, const PracticeOptions& options) {
    Result<PracticePlan> planned = planPractice(map, options);
    if (!planned) {
        store.practiceError = planned.error().detail;
        return planned.error();
    }
    PracticePlan& plan = planned.value();
    plan.render.loop = false;
    setWords(store.run.planFromLow, store.run.planFromHigh, plan.render.from);
    setWords(store.run.planWordsLow, store.run.planWordsHigh, plan.words);
    store.run.firstMeasure = plan.firstMeasure;
    store.run.lastMeasure = plan.lastMeasure;
    store.run.planLoop = options.loop ? 1 : 0;
    store.device = std::make_unique<MemoryWaveDevice>(true, plan.words);
    NoKeyboard keyboard;
    WaveOutput output(*store.device, keyboard);
    return renderScore(score.arena, tables, output, plan.render);
}

// The player's run on the bytes, its console into memory and, unless only
// checking, its sound (kept, or for the benchmarks mixed and dropped, or that
// of the practice plan for `options`) or its MIDI file, made from the map of
// this same compilation.
int runScore(std::span<const std::uint8_t> bytes, RunMode mode,
             const PracticeOptions& options = {}) {
    ProgramSetup setup;
    setup.onCompileError = [](const CompileError& error, const TextPosition& position) {
        store.run.errorCode = errorNumber(error.code);
        store.run.errorLine = error.line;
        store.run.errorColumn = error.column;
        store.run.errorTrueLine = static_cast<std::int32_t>(position.line);
        store.run.errorTrueColumn = static_cast<std::int32_t>(position.column);
        store.errorText = describe(error.code);
    };
    setup.useScore = [&](const CompiledScore& score, const SoundTables& tables,
                         const ScoreMap& map) {
        keepMap(map);
        const std::uint64_t totalWords = map.totalWords();
        if (mode == RunMode::Midi) {
            Result<std::vector<std::uint8_t>> midi = writeMidiFile(map, score.waveDefinitions);
            if (midi) {
                store.midi = std::move(midi.value());
            } else {
                store.midiError = midi.error().detail;
            }
        }
        if (mode == RunMode::Check || mode == RunMode::Midi) {
            return Result<RenderOutcome>(RenderOutcome::Finished);
        }
        if (mode == RunMode::Practice) {
            return renderPractice(score, tables, map, options);
        }
        // The whole sound's room at once, or status 2 before any mixing.
        store.device = std::make_unique<MemoryWaveDevice>(mode == RunMode::Render,
                                                          mode == RunMode::Render ? totalWords : 0);
        NoKeyboard keyboard;
        WaveOutput output(*store.device, keyboard);
        return renderScore(score.arena, tables, output);
    };
    return runProgramOnBytes(bytes, "score", setup, store.console);
}

// The record of the run just made: what it kept, where JavaScript finds it.
const WebRun* finishRun() {
    WebRun& run = store.run;
    if (run.status != static_cast<int>(ExitCode::Success)) {
        // Nothing is heard: a fault, or memory ran out on the way.
        store.device.reset();
        store.parts.clear();
        store.measures.clear();
        if (run.map != 0) {
            keptMaps.pop_back();  // the last one kept: this run's
            run.map = 0;
        }
        run.noteCountLow = run.noteCountHigh = run.soundCountLow = run.soundCountHigh = 0;
        run.lowPitch = run.highPitch = run.longestWords = 0;
        store.midi.clear();
        store.midiError.clear();
        run.totalWordsLow = run.totalWordsHigh = 0;
        run.planFromLow = run.planFromHigh = run.planWordsLow = run.planWordsHigh = 0;
        run.firstMeasure = run.lastMeasure = run.planLoop = 0;
    }
    if (run.status != static_cast<int>(ExitCode::Score)) {
        run.errorCode = run.errorLine = run.errorColumn = 0;
        run.errorTrueLine = run.errorTrueColumn = 0;
        store.errorText.clear();
    }
    run.practiceError = store.practiceError.c_str();
    if (store.device != nullptr) {
        run.pcm = store.device->words().data();
        run.pcmBytes = static_cast<std::uint32_t>(store.device->words().size() * 2);
    }
    run.console = store.console.written.data();
    run.consoleBytes = static_cast<std::uint32_t>(store.console.written.size());
    run.errorText = store.errorText.c_str();
    run.parts = store.parts.data();
    run.partCount = static_cast<std::uint32_t>(store.parts.size());
    run.measures = store.measures.data();
    run.measureCount = static_cast<std::uint32_t>(store.measures.size());
    run.midi = store.midi.data();
    run.midiBytes = static_cast<std::uint32_t>(store.midi.size());
    run.midiError = store.midiError.c_str();
    return &run;
}

}  // namespace

}  // namespace quintora

extern "C" {

// Runs the player on `size` bytes of a score file at `bytes`. `mode` 0 stops
// after the tables (the editor's checks), 1 renders the sound into memory, 2
// renders it and keeps nothing (the benchmarks), 3 stops after the tables
// with the MIDI file, 4 renders the whole song as a practice run with no
// options (see quintoraRunPractice). The result stays valid until the next
// call.
const quintora::WebRun* quintoraRun(const std::uint8_t* bytes, std::uint32_t size, int mode) {
    using namespace quintora;
    store = RunStore{};
    store.run.status =
        runScore(std::span<const std::uint8_t>(bytes, size), static_cast<RunMode>(mode));
    return finishRun();
}

// Runs the player on a score's bytes as quintoraRun does in its practice
// mode, with the practice options in `options` (`optionsSize` bytes): the
// command line's --from, --to, --loop, --solo and --mute, each argument ended
// by a NUL byte, read as the player reads them. The sound is one pass of the
// plan, the words the player plays there. Options that are not the player's
// end the run with status 1 and say why in practiceError, before the score
// is read; so does a range the score does not have, after it.
const quintora::WebRun* quintoraRunPractice(const std::uint8_t* bytes, std::uint32_t size,
                                            const char* options, std::uint32_t optionsSize) {
    using namespace quintora;
    store = RunStore{};
    std::vector<std::string> arguments{"quintora"};
    for (std::uint32_t at = 0; at < optionsSize;) {
        const std::string_view argument(options + at);
        arguments.emplace_back(argument);
        at += static_cast<std::uint32_t>(argument.size()) + 1;
    }
    PracticeOptions practice;
    Result<std::vector<std::string>> rest =
        takePracticeOptions(arguments, {.loop = true}, practice);
    if (!rest || rest.value().size() != 1) {
        store.practiceError =
            rest ? "not a practice option: " + rest.value()[1] : rest.error().detail;
        store.run.status = static_cast<int>(ExitCode::Usage);
    } else {
        store.run.status =
            runScore(std::span<const std::uint8_t>(bytes, size), RunMode::Practice, practice);
    }
    return finishRun();
}

// Where each field of the records lies, as JSON (see layoutJson); valid for
// the engine's lifetime.
const char* quintoraLayout() {
    static const std::string layout = quintora::layoutJson();
    return layout.c_str();
}

// Lets go of the last run's memory (its sound may be large).
void quintoraRelease() {
    quintora::store = quintora::RunStore{};
}

// The note events of kept map `map` (a run's `map`) that sound somewhere in
// words [from, to), in playing order, at most `limit` of them; each with its
// number in playing order. With `sounds` not 0, the sounds instead (see
// MapNotes). Valid until the next call of these three.
const quintora::WebNoteList* quintoraMapNotes(std::uint32_t map, std::uint32_t fromLow,
                                              std::uint32_t fromHigh, std::uint32_t toLow,
                                              std::uint32_t toHigh, std::uint32_t limit,
                                              std::uint32_t sounds) {
    using namespace quintora;
    const MapNotes* notes = keptMap(map);
    const std::uint64_t from = wordsOf(fromLow, fromHigh);
    const std::uint64_t to = wordsOf(toLow, toHigh);
    return notes == nullptr ? notFound()
           : sounds != 0    ? listOf(notes->soundsBetween(from, to, limit))
                            : listOf(notes->between(from, to, limit));
}

// Events (or sounds) `first` to `first + count` of kept map `map`, in
// playing order.
const quintora::WebNoteList* quintoraMapNotesByIndex(std::uint32_t map, std::uint32_t firstLow,
                                                     std::uint32_t firstHigh, std::uint32_t count,
                                                     std::uint32_t sounds) {
    using namespace quintora;
    const MapNotes* notes = keptMap(map);
    const std::uint64_t first = wordsOf(firstLow, firstHigh);
    return notes == nullptr ? notFound()
           : sounds != 0    ? listOf(notes->soundsByIndex(first, count))
                            : listOf(notes->byIndex(first, count));
}

// The first hearing of each note of kept map `map` whose text touches bytes
// [from, to], in playing order (or the sounds of those).
const quintora::WebNoteList* quintoraMapNotesOfText(std::uint32_t map, std::uint32_t from,
                                                    std::uint32_t to, std::uint32_t sounds) {
    using namespace quintora;
    const MapNotes* notes = keptMap(map);
    return notes == nullptr ? notFound()
           : sounds != 0    ? listOf(notes->soundsOfText(from, to))
                            : listOf(notes->ofText(from, to));
}

// Memory for the score's bytes, from JavaScript.
void* quintoraAllocate(std::uint32_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void quintoraFree(void* memory) {
    std::free(memory);
}

}  // extern "C"
