// Compiles arbitrary bytes as a score and plays what compiles through the
// block output into a test device, which refuses to take more than a few
// blocks (a score may legally last for years). Checks what the device sees
// against the length of the score: the open first, every full block of
// 32,768 words in order, the one partial block, the drain last and nothing
// after it; and, when a device call is refused, its error passed up and a
// clean stop (the device dropped once, nothing after). Anything else traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "compiler/compile_error.h"
#include "compiler/compile_score.h"
#include "compiler/score_map_builder.h"
#include "driver/score_text.h"
#include "part_list_check.h"
#include "support/test_wave_device.h"
#include "tables/sound_tables.h"

namespace {

using quintora::DeviceCall;
using quintora::DeviceOp;

constexpr std::uint64_t blockWords = quintora::blockWords;
// The device takes at most this many words: three blocks, about 9 seconds of
// sound, enough for both slots to be queued, played and handed out again.
constexpr std::uint64_t wordCap = 3 * blockWords;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_render: %s\n", what.c_str());
    __builtin_trap();
}

// Words the score lasts, counted up to a little past the cap only, so that a
// score of years costs no more than one of seconds.
std::uint64_t boundedLength(const quintora::ScoreArena& arena,
                            const quintora::SoundTables& tables) {
    std::uint64_t words = 0;
    for (const quintora::PartEntry& part : arena.parts()) {
        for (const quintora::FrameEntry& entry : arena.frames(part.header)) {
            words += quintora::frameWords(tables, part.header, entry.frame);
            if (words > wordCap + blockWords) {
                return words;
            }
        }
    }
    return words;
}

// The block lengths in bytes that a score of `words` words queues: the full
// blocks, then the rest if there is one (a count of 0 queues nothing).
std::vector<std::uint32_t> expectedWrites(std::uint64_t words) {
    std::vector<std::uint32_t> writes(words / blockWords, 2 * blockWords);
    if (words % blockWords != 0) {
        writes.push_back(static_cast<std::uint32_t>(2 * (words % blockWords)));
    }
    return writes;
}

// How the device finishes blocks, whether a key comes and which device call
// is refused, chosen by the size of the input so that the same input always
// plays the same way. Half of the inputs play with one refusal; the others
// only meet the cap.
struct Setting {
    quintora::DonePolicy done = quintora::DonePolicy::AtWrite;
    int waitsPerBlock = 1;
    int keyAtPoll = 0;  // 0: no key
    std::optional<DeviceOp> refuse;
    int refuseAt = 0;  // the refused call of that operation, counted from 1
    quintora::ErrorKind refusalKind = quintora::ErrorKind::Device;
};

Setting settingFor(std::size_t size) {
    Setting setting;
    switch (size % 4) {
        case 0:
            break;
        case 1:
            setting.done = quintora::DonePolicy::InWait;
            break;
        case 2:
            setting.done = quintora::DonePolicy::InWait;
            setting.waitsPerBlock = 3;
            break;
        default:
            setting.done = quintora::DonePolicy::InWait;
            setting.waitsPerBlock = 2;
            setting.keyAtPoll = 1 + static_cast<int>(size % 11);
    }
    if (size % 8 >= 4) {
        constexpr DeviceOp refusable[] = {DeviceOp::Open, DeviceOp::Write, DeviceOp::Wait,
                                          DeviceOp::Drain};
        setting.refuse = refusable[(size / 8) % std::size(refusable)];
        setting.refuseAt = 1 + static_cast<int>((size / 32) % 4);
        // An open may also fail for want of memory (the system's blocks).
        if (setting.refuse == DeviceOp::Open && (size / 128) % 2 == 1) {
            setting.refusalKind = quintora::ErrorKind::Memory;
        }
    }
    return setting;
}

// Whether the refusal that `setting` plans has come about.
bool refusalHappened(const quintora::TestWaveDevice& device, const Setting& setting) {
    return setting.refuse && device.count(*setting.refuse) >= setting.refuseAt;
}

// The calls after a stop (a key or a refusal): the block logic drops the
// device once, and that is the last call; a refused drain has let go of the
// device itself. Before an open succeeded there is nothing to drop.
void checkStop(const std::vector<DeviceCall>& calls, const quintora::TestWaveDevice& device,
               bool drainRefused) {
    if (drainRefused) {
        if (device.count(DeviceOp::Drop) != 0 || calls.back().op != DeviceOp::Drain) {
            fail("a refused drain was not the last word");
        }
        return;
    }
    if (device.count(DeviceOp::Drain) != 0) {
        fail("a stopped playback drained the device");
    }
    if (device.count(DeviceOp::Drop) != 1 || calls.back().op != DeviceOp::Drop) {
        fail("a stopped playback did not end with exactly one drop");
    }
}

void checkCalls(const quintora::TestWaveDevice& device, std::uint64_t words, bool finished,
                bool failed, const Setting& setting) {
    const std::vector<DeviceCall> calls = device.callsWithoutWait();
    if (calls.empty() || calls.front().op != DeviceOp::Open) {
        fail("the device was not opened first");
    }
    if (device.count(DeviceOp::Open) != 1) {
        fail("the device was opened more than once");
    }
    const bool openRefused = setting.refuse == DeviceOp::Open && setting.refuseAt == 1;
    if (openRefused) {
        if (calls.size() != 1 || !failed) {
            fail("a refused open was not the only call, or did not fail");
        }
        return;
    }
    std::vector<std::uint32_t> writes;
    for (const DeviceCall& call : calls) {
        if (call.op == DeviceOp::Write) {
            writes.push_back(call.bytes);
        }
    }
    const std::vector<std::uint32_t> expected = expectedWrites(words);
    if (finished) {
        if (writes != expected) {
            fail("queued blocks differ from the length of the score (" + std::to_string(words) +
                 " words)");
        }
        if (calls.back().op != DeviceOp::Drain || device.count(DeviceOp::Drain) != 1) {
            fail("the drain is not the last call");
        }
        if (device.count(DeviceOp::Drop) != 0) {
            fail("a finished playback dropped the device");
        }
        if (device.wordsQueued() != words) {
            fail("words queued differ from the length of the score");
        }
    } else {
        // Stopped early: what was queued is a prefix of the whole (the last
        // one refused, when the cap stopped it).
        if (writes.size() > expected.size() ||
            !std::equal(writes.begin(), writes.end(), expected.begin())) {
            fail("queued blocks before the stop are not the start of the score");
        }
        checkStop(calls, device,
                  failed && setting.refuse == DeviceOp::Drain && refusalHappened(device, setting));
    }
    if (device.wordsQueued() > wordCap) {
        fail("the device took more than its cap");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> text = quintora::makeScoreText(std::span(data, size));
    std::unique_ptr<quintora::CompiledScore> compilation;
    std::unique_ptr<quintora::ScoreMap> map;
    try {
        quintora::MappedScore mapped = quintora::compileScoreWithMap(text);
        compilation = std::move(mapped.score);
        map = std::move(mapped.map);
    } catch (const quintora::CompileError&) {
        return 0;  // fuzz_compile checks the errors
    }
    // The mixer trusts the part list: check it first, so that a broken one is
    // reported as the compiler's fault.
    if (const std::string fault = quintora::brokenPromise(*compilation); !fault.empty()) {
        fail(fault);
    }
    auto tables = std::make_unique<quintora::SoundTables>();
    quintora::buildSoundTables(compilation->waveDefinitions, *tables);

    const std::uint64_t words = boundedLength(compilation->arena, *tables);
    if (words <= wordCap && map->totalWords() != words) {
        fail("the score map's length differs from the frames");
    }

    const Setting setting = settingFor(size);
    quintora::TestDeviceOptions options;
    options.done = setting.done;
    options.waitsPerBlock = setting.waitsPerBlock;
    options.refusalKind = setting.refusalKind;
    options.wordLimit = wordCap;
    options.keepWords = false;
    if (setting.refuse) {
        options.refuseCall[static_cast<std::size_t>(*setting.refuse)] = setting.refuseAt;
    }
    quintora::TestWaveDevice device(options);
    quintora::TestKeyboard keyboard(setting.keyAtPoll);
    std::optional<quintora::Result<quintora::RenderOutcome>> outcome;
    {
        quintora::WaveOutput output(device, keyboard);
        outcome = quintora::renderScore(compilation->arena, *tables, output);
    }
    const bool finished = outcome->ok() && outcome->value() == quintora::RenderOutcome::Finished;
    const bool keyAbort = outcome->ok() && outcome->value() == quintora::RenderOutcome::KeyAbort;
    std::optional<quintora::ErrorKind> failure;
    if (!outcome->ok()) {
        failure = outcome->error().kind;
    }
    const bool planned = refusalHappened(device, setting);
    if (failure) {
        // The planned refusal, or else the cap (a refused write).
        const quintora::ErrorKind want =
            planned ? setting.refusalKind : quintora::ErrorKind::Device;
        if (*failure != want) {
            fail("playback failed with error kind " + std::to_string(static_cast<int>(*failure)));
        }
        if (!planned && words <= wordCap) {
            fail("the device refused a score within its cap");
        }
    }
    if (finished && words > wordCap) {
        fail("a score past the cap was played to its end");
    }
    // Every refusal is an error that reaches the caller.
    if (planned && !failure) {
        fail("a refused device call went unnoticed");
    }
    if (!failure && !planned && setting.keyAtPoll == 0 && !finished) {
        fail("playback stopped early without a key and without a refusal");
    }
    if (keyboard.keysRead() != (keyAbort ? 1 : 0)) {
        fail("keys read do not match the way playback ended");
    }
    checkCalls(device, words, finished, failure.has_value(), setting);
    return 0;
}
