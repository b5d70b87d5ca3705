// What every output promises the block logic, checked against each one built
// on this machine: every entry of the table of outputs (ALSA through a file
// PCM of the test's own, so no sound card is needed), the memory output, the
// test device and the streaming adapter over a scripted backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "audio/keyboard.h"
#include "audio/memory_wave_device.h"
#include "audio/output_backends.h"
#include "audio/streaming_wave_device.h"
#include "support/scripted_stream.h"
#include "support/test_wave_device.h"

namespace quintora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long any call may take that has a bound: the adapter's drop (0.5 s) and
// its wait (a quarter of a second), with room for a busy 2-core machine.
constexpr auto callBound = 1500ms;
// How long an output may play nothing while a block is waited for.
constexpr auto stallBound = 5s;

struct Subject {
    std::string name;
    std::function<std::unique_ptr<WaveDevice>(testing::Script&)> make;
};

std::vector<Subject> subjects() {
    std::vector<Subject> all;
    for (const OutputBackend& backend : outputBackends()) {
        all.push_back({backend.name, [&backend](testing::Script&) { return backend.make(); }});
    }
    all.push_back(
        {"memory", [](testing::Script&) { return std::make_unique<MemoryWaveDevice>(); }});
    all.push_back({"test", [](testing::Script&) {
                       return std::make_unique<TestWaveDevice>(
                           TestDeviceOptions{.done = DonePolicy::InWait});
                   }});
    all.push_back({"scripted", [](testing::Script& script) {
                       return std::make_unique<StreamingWaveDevice>(
                           std::make_unique<testing::ScriptedStream>(script));
                   }});
    return all;
}

// A scripted output left to itself (a drop that hangs) still reads its
// script after the test: every script lives as long as the program.
std::vector<std::shared_ptr<testing::Script>>& keptScripts() {
    static auto* scripts = new std::vector<std::shared_ptr<testing::Script>>;
    return *scripts;
}

// Named, not dumped as bytes, in the test's name and messages.
void PrintTo(const Subject& subject, std::ostream* out) {
    *out << subject.name;
}

class OutputConformance : public ::testing::TestWithParam<Subject> {
protected:
    void SetUp() override {
        // ALSA's "default" becomes a file over a null device: it takes every
        // byte at once, in real time.
        folder_ = fs::temp_directory_path() /
                  ("quintora-conformance-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::create_directories(folder_);
        const fs::path configuration = folder_ / "asound.conf";
        std::ofstream(configuration) << "pcm.!default { type file slave.pcm \"nothing\" file \""
                                     << (folder_ / "heard.raw").string()
                                     << "\" format \"raw\" }\npcm.nothing { type null }\n";
        ::setenv("ALSA_CONFIG_PATH", configuration.c_str(), 1);
        script_ = std::make_shared<testing::Script>();
        keptScripts().push_back(script_);
        device_ = GetParam().make(*script_);
        const Status opened = device_->open(WaveFormat{});
        ASSERT_TRUE(opened.ok()) << opened.error().detail;
    }

    void TearDown() override {
        device_.reset();
        ::unsetenv("ALSA_CONFIG_PATH");
        fs::remove_all(folder_);
    }

    // Queues `words` words of a block, as the block logic does.
    void queue(DeviceBlock& block, std::vector<std::uint8_t>& bytes, std::size_t words) {
        bytes.assign(2 * words, 0x80);
        block.bytes = bytes;
        block.done.store(false);
        const Status written = device_->write(block);
        ASSERT_TRUE(written.ok()) << written.error().detail;
    }

    // Waits in the device's own wait until `block` is done, at most five seconds.
    bool waitUntilDone(const DeviceBlock& block) {
        NoKeyboard keyboard;
        const auto until = Clock::now() + 5s;
        while (!block.done.load()) {
            if (Clock::now() > until || !device_->wait(keyboard).ok()) {
                return false;
            }
        }
        return true;
    }

    fs::path folder_;
    std::shared_ptr<testing::Script> script_;
    std::unique_ptr<WaveDevice> device_;
};

TEST_P(OutputConformance, BlocksComeBackInTheOrderQueued) {
    DeviceBlock first, second;
    std::vector<std::uint8_t> a, b;
    queue(first, a, 4000);
    queue(second, b, 300);
    ASSERT_TRUE(waitUntilDone(second));
    EXPECT_TRUE(first.done.load()) << "the second block came back before the first";
    const Status drained = device_->drain();
    EXPECT_TRUE(drained.ok()) << drained.error().detail;
}

TEST_P(OutputConformance, DrainReturnsOnceTheLastWordIsHeard) {
    script_->drainTime = 200ms;  // the scripted output plays out for a while
    DeviceBlock block;
    std::vector<std::uint8_t> bytes;
    queue(block, bytes, 2205);  // a fifth of a second
    ASSERT_TRUE(waitUntilDone(block));
    const Status drained = device_->drain();
    ASSERT_TRUE(drained.ok()) << drained.error().detail;
    // Every device that counts what it played counts all of it by now.
    const std::uint64_t played = device_->framesPlayed();
    EXPECT_TRUE(played == 0 || played == 2205) << played;
    if (GetParam().name == "scripted") {
        EXPECT_TRUE(script_->drained);
    }
}

TEST_P(OutputConformance, DropReturnsWithinItsBoundWithBlocksQueued) {
    script_->writesGo = false;  // the scripted output holds on to its block
    script_->dropHangs = true;  // and does not come back from its drop in time
    DeviceBlock first, second;
    std::vector<std::uint8_t> a, b;
    queue(first, a, 32768);
    queue(second, b, 32768);
    const auto start = Clock::now();
    device_->drop();
    EXPECT_LT(Clock::now() - start, callBound);
    // Nothing more is taken once dropped.
    DeviceBlock late;
    std::vector<std::uint8_t> bytes(64, 0x80);
    late.bytes = bytes;
    late.done.store(false);
    if (GetParam().name != "memory" && GetParam().name != "test") {
        EXPECT_FALSE(device_->write(late).ok());
    }
}

TEST_P(OutputConformance, EndingTwiceIsHarmless) {
    DeviceBlock block;
    std::vector<std::uint8_t> bytes;
    queue(block, bytes, 100);
    ASSERT_TRUE(waitUntilDone(block));
    EXPECT_TRUE(device_->drain().ok());
    EXPECT_TRUE(device_->drain().ok());
    device_->drop();
    device_->drop();
}

TEST_P(OutputConformance, AWaitOnAnOutputThatDoesNotMoveIsBounded) {
    script_->writesGo = false;  // the scripted output stalls inside its write
    DeviceBlock block;
    std::vector<std::uint8_t> bytes;
    queue(block, bytes, 32768);
    NoKeyboard keyboard;
    const auto queued = Clock::now();
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = Clock::now();
        EXPECT_TRUE(device_->wait(keyboard).ok());
        EXPECT_LT(Clock::now() - start, callBound);
    }
    // Kept waiting, the block comes back, or an output that plays nothing
    // fails the wait with the reason once the stall bound has run out.
    Status waited;
    while (waited.ok() && !block.done.load() && Clock::now() - queued < stallBound + callBound) {
        waited = device_->wait(keyboard);
    }
    if (GetParam().name == "scripted") {
        EXPECT_FALSE(waited.ok());
        EXPECT_GE(Clock::now() - queued, stallBound);
    }
    if (!waited.ok()) {
        EXPECT_EQ(waited.error().detail,
                  "the audio device played nothing for 5 seconds (is the sound server stalled?)");
    } else {
        EXPECT_TRUE(block.done.load());
    }
    EXPECT_LT(Clock::now() - queued, stallBound + callBound);
    device_->drop();
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, OutputConformance, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace quintora
