// The engine of the browser player: one run of the player on a score's bytes,
// with the console and the sound kept in memory instead of written out. The
// page and quintora.js call these functions; nothing here touches a file, a
// device or the clock.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "audio/keyboard.h"
#include "audio/test_wave_device.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "compiler/compile_score.h"
#include "driver/diagnostic.h"
#include "driver/exit_code.h"
#include "driver/score_text.h"
#include "tables/sound_tables.h"

namespace quintora {

namespace {

// The banner as the player writes it on the console, CR LF line ends.
constexpr std::string_view banner =
    "Quintora 1.0b 11K\r\n"
    "(c) 2026 the Quintora developers; free software, no warranty\r\n"
    "\n";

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

// One measure as it is heard: its first word and the bytes of the score text
// it was written in, from the bar line before it to its own.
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
    // The score's length in words and its parts as heard (status 0 only).
    std::uint32_t totalWordsLow = 0;
    std::uint32_t totalWordsHigh = 0;
    const WebPart* parts = nullptr;
    std::uint32_t partCount = 0;
    const WebMeasure* measures = nullptr;
    std::uint32_t measureCount = 0;
};

// quintora.js reads the record as 32-bit words.
static_assert(sizeof(WebRun) == 17 * 4 && sizeof(WebPart) == 6 * 4 && sizeof(WebMeasure) == 4 * 4);

// Everything the last run owns; the next run replaces it.
struct RunStore {
    WebRun run;
    std::vector<std::uint8_t> console;
    std::vector<WebPart> parts;
    std::vector<WebMeasure> measures;
    std::unique_ptr<TestWaveDevice> device;
};

RunStore store;

void append(std::vector<std::uint8_t>& out, std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The formatted lines the player prints on standard output.
void appendFormatted(std::vector<std::uint8_t>& out, const char* format, int a, int b = 0,
                     int c = 0) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, format, a, b, c);
    if (length > 0) {
        append(out, std::string_view(line, static_cast<std::size_t>(length)));
    }
}

int exitWithCode(ExitCode code) {
    appendFormatted(store.console, "\nexit(%d)\n", static_cast<int>(code));
    return static_cast<int>(code);
}

void setWords(std::uint32_t& low, std::uint32_t& high, std::uint64_t words) {
    low = static_cast<std::uint32_t>(words);
    high = static_cast<std::uint32_t>(words >> 32);
}

void listParts(const ScoreArena& arena, const SoundTables& tables) {
    std::uint64_t start = 0;
    std::uint32_t headerOffset = 0;
    do {
        const PartHeader header = arena.header(headerOffset);
        const std::uint64_t words = partLengthInWords(arena, tables, header);
        if (words > 0) {
            WebPart part;
            setWords(part.startLow, part.startHigh, start);
            setWords(part.wordsLow, part.wordsHigh, words);
            part.number = static_cast<std::uint32_t>(store.parts.size()) + 1;
            part.id = header.id;
            store.parts.push_back(part);
            start += words;
        }
        headerOffset = header.next;
    } while (headerOffset != 0);
    setWords(store.run.totalWordsLow, store.run.totalWordsHigh, start);
}

// How far a run goes.
enum class RunMode { Check = 0, Render = 1, RenderAndDiscard = 2 };

// The player's run from loading on: echo, compilation, tables, and unless
// only checking, the sound (kept in memory, or for the benchmarks mixed and
// dropped). Returns the exit status.
int runScore(std::span<const std::uint8_t> bytes, RunMode mode) {
    std::unique_ptr<Compilation> compilation;
    {
        const std::vector<std::uint8_t> text = makeScoreText(bytes);
        const std::vector<std::uint8_t> echo = scoreHeadEcho(text);
        store.console.insert(store.console.end(), echo.begin(), echo.end());
        compilation = std::make_unique<Compilation>(text);
        try {
            compileScore(*compilation);
        } catch (const CompileError& error) {
            appendFormatted(store.console, "\nerror %d near line:%d col:%d\n\n", error.code,
                            error.line, error.column);
            const TextPosition position = textPosition(text, error.offset);
            store.run.errorCode = error.code;
            store.run.errorLine = error.line;
            store.run.errorColumn = error.column;
            store.run.errorTrueLine = position.line;
            store.run.errorTrueColumn = position.column;
            store.run.errorText = describeCompileError(error.code);
            return exitWithCode(ExitCode::Score);
        }
    }
    auto tables = std::make_unique<SoundTables>();
    buildSoundTables(compilation->state.waveDefinitions, *tables);
    listParts(compilation->arena, *tables);
    if (mode != RunMode::Check) {
        TestDeviceOptions options;
        options.done = DonePolicy::AtWrite;
        options.recordCalls = false;
        options.keepWords = mode == RunMode::Render;
        store.device = std::make_unique<TestWaveDevice>(options);
        NoKeyboard keyboard;
        {
            WaveOutput output(*store.device, keyboard);
            renderScore(compilation->arena, *tables, output);
        }
        store.run.pcm = store.device->words().data();
        store.run.pcmBytes = static_cast<std::uint32_t>(store.device->words().size() * 2);
    }
    return 0;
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
    append(store.console, banner);
    try {
        store.run.status =
            runScore(std::span<const std::uint8_t>(bytes, size), static_cast<RunMode>(mode));
    } catch (const Failure& failure) {
        store.run.status = exitWithCode(failure.code);
    } catch (const std::bad_alloc&) {
        store.device.reset();
        store.run.pcm = nullptr;
        store.run.pcmBytes = 0;
        store.run.status = exitWithCode(ExitCode::Memory);
    }
    if (store.run.status != 0) {
        store.parts.clear();
        store.measures.clear();
        store.run.totalWordsLow = store.run.totalWordsHigh = 0;
    }
    store.run.console = store.console.data();
    store.run.consoleBytes = static_cast<std::uint32_t>(store.console.size());
    store.run.parts = store.parts.data();
    store.run.partCount = static_cast<std::uint32_t>(store.parts.size());
    store.run.measures = store.measures.data();
    store.run.measureCount = static_cast<std::uint32_t>(store.measures.size());
    return &store.run;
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
