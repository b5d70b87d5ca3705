// The streaming adapter over a scripted backend: when blocks come back, the
// last one held until its end is near, failures, and the bounded open and drop.
#include "audio/streaming_wave_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/keyboard.h"
#include "audio/null_wave_device.h"
#include "audio/wave_output.h"
#include "support/scripted_stream.h"
#include "support/sound_support.h"

namespace quintora {
namespace {

using namespace std::chrono_literals;

using testing::Script;
using testing::ScriptedStream;

bool isDone(const DeviceBlock& block) {
    return block.done.load();
}

// Waits (in the device's own wait) until `done` holds, for at most two seconds.
template <typename Done>
bool waitFor(StreamingWaveDevice& device, Done done) {
    NoKeyboard keyboard;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        if (!device.wait(keyboard)) {
            return false;
        }
    }
    return true;
}

struct Block {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64, 0x80);
    DeviceBlock block;

    Block() { block.bytes = bytes; }
};

bool queue(StreamingWaveDevice& device, Block& block) {
    return device.write(block.block).ok();
}

TEST(StreamingWaveDevice, ABlockComesBackOnlyOnceTheNextOneIsBeingTaken) {
    Script script;
    script.pending = 100000;  // far from its end: the last block stays out
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}).ok());
    Block first, second;
    ASSERT_TRUE(queue(device, first));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(isDone(first.block)) << "the last block written came back early";
    ASSERT_TRUE(queue(device, second));
    EXPECT_TRUE(waitFor(device, [&] { return isDone(first.block); }));
    EXPECT_FALSE(isDone(second.block));
    // Its end near: the last block comes back, and the close drains.
    script.pending = 0;
    EXPECT_TRUE(waitFor(device, [&] { return isDone(second.block); }));
    EXPECT_TRUE(device.drain().ok());
    EXPECT_TRUE(script.drained);
    EXPECT_TRUE(script.closed);
    EXPECT_EQ(script.writes, (std::vector<std::size_t>{64, 64}));
}

TEST(StreamingWaveDevice, ABlockBeingWrittenIsNotDone) {
    Script script;
    script.writesGo = false;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}).ok());
    Block block;
    ASSERT_TRUE(queue(device, block));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(isDone(block.block));
    script.let(true);
    EXPECT_TRUE(waitFor(device, [&] { return isDone(block.block); }));
    EXPECT_TRUE(device.drain().ok());
}

TEST(StreamingWaveDevice, AFailedWriteGivesEveryBlockBackAndRefusesWhatFollows) {
    Script script;
    script.failWrite = 1;
    script.pending = 100000;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}).ok());
    Block first, second;
    ASSERT_TRUE(queue(device, first));
    EXPECT_TRUE(waitFor(device, [&] { return isDone(first.block); }));
    const Status refused = device.write(second.block);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().detail, "the scripted output gave up");
    const Status drained = device.drain();
    ASSERT_FALSE(drained.ok());
    EXPECT_EQ(drained.error().detail, "the scripted output gave up");
    EXPECT_FALSE(script.drained) << "a failed output is not drained";
}

// A backend's memory, run out on the worker, is the program's memory failure,
// and a backend in no state to finish is dropped.
TEST(StreamingWaveDevice, MemoryThatRunsOutInTheOutputIsAMemoryFailureAndDropsIt) {
    const auto ranOut = [](const Status& status) {
        return !status.ok() && status.error().kind == ErrorKind::Memory &&
               status.error().detail == "out of memory";
    };
    {
        Script script;
        script.openRefused = true;
        script.outOfMemory = true;
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
        EXPECT_TRUE(ranOut(device.open(WaveFormat{})));
        EXPECT_TRUE(script.dropped);
    }
    Script script;
    script.failWrite = 1;
    script.outOfMemory = true;
    script.pending = 100000;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}).ok());
    Block first, second;
    ASSERT_TRUE(queue(device, first));
    EXPECT_TRUE(waitFor(device, [&] { return isDone(first.block); }));
    EXPECT_TRUE(ranOut(device.write(second.block)));
    EXPECT_TRUE(ranOut(device.drain()));
    EXPECT_TRUE(script.dropped);
    EXPECT_FALSE(script.drained);
}

TEST(StreamingWaveDevice, OpenRefusedOrNotAnsweringIsARefusalWithAReason) {
    {
        Script script;
        script.openRefused = true;
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
        const Status opened = device.open(WaveFormat{});
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().detail, "the scripted output gave up");
    }
    // A stalled output: the open gives up after its timeout, not the output's.
    auto script = std::make_shared<Script>();  // outlives a worker left to itself
    script->openDelay = 1500ms;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(*script),
                               StreamTimeouts{200ms, 200ms});
    const auto start = std::chrono::steady_clock::now();
    const Status opened = device.open(WaveFormat{});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().detail.find("did not answer within 200 ms"), std::string::npos)
        << opened.error().detail;
    std::this_thread::sleep_for(1500ms);  // the worker ends before the script goes
}

TEST(StreamingWaveDevice, ADropThatHangsInTheOutputReturnsAfterItsTimeout) {
    auto script = std::make_shared<Script>();
    script->dropHangs = true;
    const auto start = std::chrono::steady_clock::now();
    {
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(*script),
                                   StreamTimeouts{1000ms, 200ms});
        ASSERT_TRUE(device.open(WaveFormat{}).ok());
        Block block;
        ASSERT_TRUE(queue(device, block));
        device.drop();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    std::this_thread::sleep_for(3500ms);  // the hung drop ends before the script goes
    EXPECT_TRUE(script->dropped);
}

// Waits (in the device's own wait) until it fails, for at most `bound`: the
// failure, or none.
Status waitForFailure(StreamingWaveDevice& device, std::chrono::milliseconds bound) {
    NoKeyboard keyboard;
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        if (Status waited = device.wait(keyboard); !waited) {
            return waited;
        }
    }
    return {};
}

TEST(StreamingWaveDevice, AnOutputThatStopsTakingBytesFailsTheWaitAfterTheStallBound) {
    auto script = std::make_shared<Script>();
    const auto start = std::chrono::steady_clock::now();
    {
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(*script),
                                   StreamTimeouts{1000ms, 200ms, 1500ms});
        ASSERT_TRUE(device.open(WaveFormat{}).ok());
        Block first;
        Block second;
        ASSERT_TRUE(queue(device, first));
        ASSERT_TRUE(queue(device, second));
        ASSERT_TRUE(waitFor(device, [&] { return isDone(first.block); }));
        script->let(false);  // the server stops: the next write takes nothing
        Block third;         // inside the output's write
        Block fourth;
        ASSERT_TRUE(queue(device, third));
        ASSERT_TRUE(queue(device, fourth));
        const Status waited = waitForFailure(device, 4s);
        const auto failedAfter = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(waited.ok());
        EXPECT_EQ(waited.error().kind, ErrorKind::Device);
        EXPECT_EQ(waited.error().detail,
                  "the audio device played nothing for 1500 ms (is the sound server stalled?)");
        EXPECT_GE(failedAfter, 1500ms);
        EXPECT_LT(failedAfter, 3s);
        // Every block the output has not begun on comes back; what follows is refused.
        EXPECT_TRUE(isDone(fourth.block));
        Block fifth;
        const Status refused = device.write(fifth.block);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().detail, waited.error().detail);
        device.drop();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST(StreamingWaveDevice, AnOutputThatMovesSlowlyIsNoStall) {
    Script script;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script),
                               StreamTimeouts{1000ms, 200ms, 1000ms});
    ASSERT_TRUE(device.open(WaveFormat{}).ok());
    std::vector<Block> blocks(6);
    script.let(false);
    ASSERT_TRUE(queue(device, blocks[0]));
    // The output takes a block every 300 ms: slower than the mixer, but moving.
    std::thread feeder([&script] {
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(300ms);
            script.let(true);
            std::this_thread::sleep_for(10ms);
            script.let(false);
        }
        script.let(true);
    });
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_TRUE(waitFor(device, [&] { return isDone(blocks[i - 1].block); }));
        ASSERT_TRUE(queue(device, blocks[i]));
    }
    feeder.join();
    EXPECT_TRUE(waitFor(device, [&] { return isDone(blocks.back().block); }));
    EXPECT_TRUE(device.drain().ok());
}

TEST(StreamingWaveDevice, ADrainThatPlaysNothingGivesUpAfterTheStallBound) {
    auto script = std::make_shared<Script>();
    script->drainTime = 3000ms;  // the server stalls at the song's end
    const auto start = std::chrono::steady_clock::now();
    {
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(*script),
                                   StreamTimeouts{1000ms, 200ms, 600ms});
        ASSERT_TRUE(device.open(WaveFormat{}).ok());
        Block block;
        ASSERT_TRUE(queue(device, block));
        ASSERT_TRUE(waitFor(device, [&] { return isDone(block.block); }));
        const Status drained = device.drain();
        ASSERT_FALSE(drained.ok());
        EXPECT_EQ(drained.error().detail,
                  "the audio device played nothing for 600 ms (is the sound server stalled?)");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    std::this_thread::sleep_for(3000ms);  // the drain ends before the script goes
    EXPECT_TRUE(script->closed);
}

TEST(NullWaveDevice, PlaysAWholeScoreAtOnceAndCountsItHeard) {
    const testing::CompiledText score("=A0 Q 0 1 2 3 M\n");
    const SoundTables& tables = testing::defaultTables();
    auto device = makeNullWaveDevice();
    NoKeyboard keyboard;
    {
        WaveOutput output(*device, keyboard);
        const Result<RenderOutcome> outcome = renderScore(score.arena(), tables, output);
        ASSERT_TRUE(outcome.ok()) << outcome.error().detail;
        EXPECT_EQ(outcome.value(), RenderOutcome::Finished);
    }
    EXPECT_EQ(device->framesPlayed(), score.map->totalWords());
}

}  // namespace
}  // namespace quintora
