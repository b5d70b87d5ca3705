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
#include "support/sound_support.h"

namespace quintora {
namespace {

using namespace std::chrono_literals;

// What the test controls and sees of the backend; it outlives the device.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool writesGo = true;  // false: write() waits until set (or a stop)
    std::chrono::milliseconds openDelay{0};
    bool openRefused = false;
    int failWrite = 0;  // the write (from 1) that fails; 0: none
    bool dropHangs = false;
    std::atomic<std::uint64_t> pending{0};  // what framesPending() says
    std::vector<std::size_t> writes;        // bytes of each write, in order
    bool drained = false;
    bool dropped = false;
    bool closed = false;

    void let(bool go) {
        std::lock_guard lock(mutex);
        writesGo = go;
        changed.notify_all();
    }
};

class ScriptedStream final : public StreamBackend {
public:
    explicit ScriptedStream(Script& script) : s_(script) {}

    bool open(const WaveFormat&) override {
        std::this_thread::sleep_for(s_.openDelay);
        return !s_.openRefused;
    }

    bool write(std::span<const std::uint8_t> bytes, std::stop_token stop) override {
        std::unique_lock lock(s_.mutex);
        s_.changed.wait_for(lock, 5s, [&] { return s_.writesGo || stop.stop_requested(); });
        s_.writes.push_back(bytes.size());
        return static_cast<int>(s_.writes.size()) != s_.failWrite;
    }

    std::uint64_t framesPending() override { return s_.pending.load(); }

    bool drain() override {
        std::lock_guard lock(s_.mutex);
        s_.drained = true;
        return true;
    }

    void drop() override {
        if (s_.dropHangs) {
            std::this_thread::sleep_for(3s);
        }
        std::lock_guard lock(s_.mutex);
        s_.dropped = true;
    }

    bool close() override {
        std::lock_guard lock(s_.mutex);
        s_.closed = true;
        return true;
    }

    std::string error() const override { return "the scripted output gave up"; }

private:
    Script& s_;
};

bool isDone(const WaveHeader& header) {
    return (header.flags.load() & headerDone) != 0;
}

// Waits (in the device's own idle) until `done` holds, for at most two seconds.
template <typename Done>
bool waitFor(StreamingWaveDevice& device, Done done) {
    NoKeyboard keyboard;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        device.idle(keyboard);
    }
    return true;
}

struct Block {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64, 0x80);
    WaveHeader header;

    Block() {
        header.data = bytes.data();
        header.bufferLength = static_cast<std::uint32_t>(bytes.size());
        header.flags.store(headerDone);
    }
};

bool queue(StreamingWaveDevice& device, Block& block) {
    return device.prepare(block.header) && device.write(block.header);
}

TEST(StreamingWaveDevice, ABlockComesBackOnlyOnceTheNextOneIsBeingTaken) {
    Script script;
    script.pending = 100000;  // far from its end: the last block stays out
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}));
    Block first, second;
    ASSERT_TRUE(queue(device, first));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(isDone(first.header)) << "the last block written came back early";
    ASSERT_TRUE(queue(device, second));
    EXPECT_TRUE(waitFor(device, [&] { return isDone(first.header); }));
    EXPECT_FALSE(isDone(second.header));
    // Its end near: the last block comes back, and the close drains.
    script.pending = 0;
    EXPECT_TRUE(waitFor(device, [&] { return isDone(second.header); }));
    device.close();
    EXPECT_TRUE(script.drained);
    EXPECT_TRUE(script.closed);
    EXPECT_EQ(script.writes, (std::vector<std::size_t>{64, 64}));
    EXPECT_FALSE(device.failed());
}

TEST(StreamingWaveDevice, ABlockBeingWrittenIsNotDone) {
    Script script;
    script.writesGo = false;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}));
    Block block;
    ASSERT_TRUE(queue(device, block));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(isDone(block.header));
    EXPECT_FALSE(device.unprepare(block.header)) << "a block still playing was unprepared";
    script.let(true);
    EXPECT_TRUE(waitFor(device, [&] { return isDone(block.header); }));
    EXPECT_TRUE(device.unprepare(block.header));
    device.close();
}

TEST(StreamingWaveDevice, AFailedWriteGivesEveryBlockBackAndRefusesWhatFollows) {
    Script script;
    script.failWrite = 1;
    script.pending = 100000;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
    ASSERT_TRUE(device.open(WaveFormat{}));
    Block first, second;
    ASSERT_TRUE(queue(device, first));
    EXPECT_TRUE(waitFor(device, [&] { return isDone(first.header); }));
    EXPECT_TRUE(device.failed());
    EXPECT_EQ(device.lastError(), "the scripted output gave up");
    EXPECT_FALSE(device.prepare(second.header));
    EXPECT_FALSE(device.write(second.header));
    device.close();
    EXPECT_FALSE(script.drained) << "a failed output is not drained";
}

TEST(StreamingWaveDevice, OpenRefusedOrNotAnsweringIsARefusalWithAReason) {
    {
        Script script;
        script.openRefused = true;
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(script));
        EXPECT_FALSE(device.open(WaveFormat{}));
        EXPECT_EQ(device.lastError(), "the scripted output gave up");
    }
    // A stalled output: the open gives up after its timeout, not the output's.
    auto script = std::make_shared<Script>();  // outlives a worker left to itself
    script->openDelay = 1500ms;
    StreamingWaveDevice device(std::make_unique<ScriptedStream>(*script),
                               StreamTimeouts{200ms, 200ms});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device.open(WaveFormat{}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_NE(device.lastError().find("did not answer within 200 ms"), std::string::npos)
        << device.lastError();
    std::this_thread::sleep_for(1500ms);  // the worker ends before the script goes
}

TEST(StreamingWaveDevice, AnAbandonThatHangsInTheOutputReturnsAfterItsTimeout) {
    auto script = std::make_shared<Script>();
    script->dropHangs = true;
    const auto start = std::chrono::steady_clock::now();
    {
        StreamingWaveDevice device(std::make_unique<ScriptedStream>(*script),
                                   StreamTimeouts{1000ms, 200ms});
        ASSERT_TRUE(device.open(WaveFormat{}));
        Block block;
        ASSERT_TRUE(queue(device, block));
        device.abandon();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    std::this_thread::sleep_for(3500ms);  // the hung drop ends before the script goes
    EXPECT_TRUE(script->dropped);
}

TEST(NullWaveDevice, PlaysAWholeScoreAtOnceAndCountsItHeard) {
    const testing::CompiledText score("=A0 Q 0 1 2 3 M\n");
    const SoundTables& tables = testing::defaultTables();
    auto device = makeNullWaveDevice();
    NoKeyboard keyboard;
    {
        WaveOutput output(*device, keyboard);
        EXPECT_EQ(renderScore(score.arena(), tables, output), RenderOutcome::Finished);
    }
    EXPECT_EQ(device->framesPlayed(), score.map->totalWords());
    EXPECT_FALSE(device->failed());
}

}  // namespace
}  // namespace quintora
