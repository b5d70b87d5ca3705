// The engine of the browser player: the player's own run (runProgramOnBytes)
// on a score's bytes, with the console and the sound kept in memory, and for
// the editor the fault's true place and the measures as they are heard. The
// page and quintora.js call these functions; nothing here touches a file, a
// device or the clock.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/keyboard.h"
#include "audio/memory_wave_device.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "compiler/compile_error.h"
#include "compiler/compile_score.h"
#include "driver/diagnostic.h"
#include "driver/process_console.h"
#include "driver/run_program.h"
#include "driver/score_text.h"
#include "driver/status_text.h"
#include "score/compiled_score.h"
#include "tables/sound_tables.h"

namespace quintora {

namespace {

// One part as it is heard: its first word, its length, its number among the
// parts that sound, and its id (0: none). The part list's empty head and
// parts without frames take no time and are left out, as the status line does.
struct WebPart {
    std::uint32_t startLow = 0;
    std::uint32_t startHigh = 0;
    std::uint32_t wordsLow = 0;
    std::uint32_t wordsHigh = 0;
    std::uint32_t number = 0;
    std::uint32_t id = 0;
};

// One measure as it is heard: its first word and the bytes of the converted
// score text it was written in, from the end of the bar line (or part
// boundary) before it to its own. A replayed part or a repeated group is
// heard again: its measures come again, with the same text.
struct WebMeasure {
    std::uint32_t startLow = 0;
    std::uint32_t startHigh = 0;
    std::uint32_t textFrom = 0;
    std::uint32_t textTo = 0;
};

// What one run leaves for the caller, read field by field from JavaScript:
// every field is 32 bits, in this order.
struct WebRun {
    std::int32_t status = 0;
    const std::uint8_t* console = nullptr;
    std::uint32_t consoleBytes = 0;
    const std::uint16_t* pcm = nullptr;
    std::uint32_t pcmBytes = 0;
    // The fault, when status is 3: the code, the line and column of the
    // message, the true line and column (from 1) in the text, its description.
    std::int32_t errorCode = 0;
    std::int32_t errorLine = 0;
    std::int32_t errorColumn = 0;
    std::int32_t errorTrueLine = 0;
    std::int32_t errorTrueColumn = 0;
    const char* errorText = nullptr;
    // The score's length in words, its parts and measures as heard (status 0).
    std::uint32_t totalWordsLow = 0;
    std::uint32_t totalWordsHigh = 0;
    const WebPart* parts = nullptr;
    std::uint32_t partCount = 0;
    const WebMeasure* measures = nullptr;
    std::uint32_t measureCount = 0;
};

// quintora.js reads the records as 32-bit words.
static_assert(sizeof(WebRun) == 17 * 4 && sizeof(WebPart) == 6 * 4 && sizeof(WebMeasure) == 4 * 4);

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

// Where each measure's frames lie in the arena, and its text.
struct MeasureText {
    std::uint32_t firstFrame;
    std::uint32_t endFrame;
    std::uint32_t textFrom;
    std::uint32_t textTo;
};

class MeasureRecorder final : public MeasureObserver {
public:
    void measureBuilt(const Compilation& c, std::uint32_t firstFrame,
                      std::uint32_t endFrame) override {
        // The text proper ends before the LF and the end mark appended to it.
        const std::size_t at = std::min(c.reader.readPos, c.reader.textEnd() - 1);
        // A bar line is read after the last one, so the reader stands further
        // on, unless a repeat jumped back: then the measure began at the
        // group's start.
        const std::size_t from = at > textEnd_ ? textEnd_ : c.state.repeatStart;
        textEnd_ = at;
        if (endFrame > firstFrame) {
            measures.push_back({firstFrame, endFrame, static_cast<std::uint32_t>(from),
                                static_cast<std::uint32_t>(at)});
        }
    }

    std::vector<MeasureText> measures;

private:
    std::size_t textEnd_ = 0;
};

// Everything the last run owns; the next run replaces it.
struct RunStore {
    WebRun run;
    MemoryConsole console;
    std::string errorText;
    std::vector<WebPart> parts;
    std::vector<WebMeasure> measures;
    std::unique_ptr<MemoryWaveDevice> device;
};

RunStore store;

void setWords(std::uint32_t& low, std::uint32_t& high, std::uint64_t words) {
    low = static_cast<std::uint32_t>(words);
    high = static_cast<std::uint32_t>(words >> 32);
}

// How far a run goes.
enum class RunMode { Check = 0, Render = 1, RenderAndDiscard = 2 };

// The parts and measures in playing order with the word each starts at;
// gives the sound's length in words.
std::uint64_t listTimeline(const CompiledScore& score, const SoundTables& tables,
                           const std::vector<MeasureText>& measureTexts) {
    for (const PartSpan& span : partSpans(score.arena, tables)) {
        WebPart heard;
        setWords(heard.startLow, heard.startHigh, span.start);
        setWords(heard.wordsLow, heard.wordsHigh, span.words);
        heard.number = static_cast<std::uint32_t>(span.number);
        heard.id = span.id;
        store.parts.push_back(heard);
    }
    std::uint64_t word = 0;
    for (const PartEntry& part : score.arena.parts()) {
        const MeasureText* current = nullptr;
        for (const FrameEntry& frame : score.arena.frames(part.header)) {
            if (current == nullptr || frame.offset < current->firstFrame ||
                frame.offset >= current->endFrame) {
                // The arena is written forward: the measures lie in order.
                const auto after =
                    std::upper_bound(measureTexts.begin(), measureTexts.end(), frame.offset,
                                     [](std::uint32_t offset, const MeasureText& m) {
                                         return offset < m.firstFrame;
                                     });
                current = after == measureTexts.begin() ? nullptr : &*(after - 1);
                if (current != nullptr && frame.offset >= current->endFrame) {
                    current = nullptr;
                }
                if (current != nullptr) {
                    WebMeasure measure;
                    setWords(measure.startLow, measure.startHigh, word);
                    measure.textFrom = current->textFrom;
                    measure.textTo = current->textTo;
                    store.measures.push_back(measure);
                }
            }
            word += frameWords(tables, part.header, frame.frame);
        }
    }
    setWords(store.run.totalWordsLow, store.run.totalWordsHigh, word);
    return word;
}

// The compilation once more, for the editor: the fault's true place, or the
// measures' text.
std::vector<MeasureText> studyText(std::span<const std::uint8_t> bytes) {
    const std::vector<std::uint8_t> text = makeScoreText(bytes);
    auto result = std::make_unique<CompiledScore>();
    MeasureRecorder recorder;
    auto compilation = std::make_unique<Compilation>(text, *result);
    compilation->measureObserver = &recorder;
    try {
        compilation->run();
    } catch (const CompileError& error) {
        const TextPosition position = textPosition(text, error.offset);
        store.run.errorCode = errorNumber(error.code);
        store.run.errorLine = error.line;
        store.run.errorColumn = error.column;
        store.run.errorTrueLine = position.line;
        store.run.errorTrueColumn = position.column;
        store.errorText = describe(error.code);
    }
    return std::move(recorder.measures);
}

// The player's run on the bytes, its console into memory and, unless only
// checking, its sound (kept, or for the benchmarks mixed and dropped).
int runScore(std::span<const std::uint8_t> bytes, RunMode mode) {
    std::vector<MeasureText> measureTexts;
    try {
        measureTexts = studyText(bytes);
    } catch (const std::bad_alloc&) {
        // The run below meets the same shortage and reports it.
    }
    ProgramSetup setup;
    setup.useScore = [&](const CompiledScore& score, const SoundTables& tables) {
        const std::uint64_t totalWords = listTimeline(score, tables, measureTexts);
        if (mode == RunMode::Check) {
            return Result<RenderOutcome>(RenderOutcome::Finished);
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

}  // namespace

}  // namespace quintora

extern "C" {

// Runs the player on `size` bytes of a score file at `bytes`. `mode` 0 stops
// after the tables (the editor's checks), 1 renders the sound into memory, 2
// renders it and keeps nothing (the benchmarks). The result stays valid until
// the next call.
const quintora::WebRun* quintoraRun(const std::uint8_t* bytes, std::uint32_t size, int mode) {
    using namespace quintora;
    store = RunStore{};
    WebRun& run = store.run;
    run.status = runScore(std::span<const std::uint8_t>(bytes, size), static_cast<RunMode>(mode));
    if (run.status != 0) {
        // Nothing is heard: a fault, or memory ran out on the way.
        store.device.reset();
        store.parts.clear();
        store.measures.clear();
        run.totalWordsLow = run.totalWordsHigh = 0;
    }
    if (run.status != 3) {
        run.errorCode = run.errorLine = run.errorColumn = 0;
        run.errorTrueLine = run.errorTrueColumn = 0;
        store.errorText.clear();
    }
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
    return &run;
}

// Lets go of the last run's memory (its sound may be large).
void quintoraRelease() {
    quintora::store = quintora::RunStore{};
}

// Memory for the score's bytes, from JavaScript.
void* quintoraAllocate(std::uint32_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void quintoraFree(void* memory) {
    std::free(memory);
}

}  // extern "C"
