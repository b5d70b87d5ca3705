#include "audio/wave_output.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "support/test_wave_device.h"

namespace quintora {
namespace {

constexpr std::uint32_t blockBytes = 65536;

// The block logic in front of a test device and a test keyboard.
struct Rig {
    explicit Rig(TestDeviceOptions options = {}, int keyAtPoll = 0)
        : device(options),
          keyboard(keyAtPoll),
          output(std::make_unique<WaveOutput>(device, keyboard)) {}

    // One call that must not fail; the block it hands out.
    std::uint16_t* submit(std::uint16_t* buffer, std::int32_t count) {
        Result<std::uint16_t*> handed = output->submitBlock(buffer, count);
        EXPECT_TRUE(handed.ok()) << handed.error().detail;
        return handed ? handed.value() : nullptr;
    }

    // The calls since the first `from`, without the waits.
    std::vector<DeviceCall> callsFrom(std::size_t from) const {
        const std::vector<DeviceCall> all = device.callsWithoutWait();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }

    TestWaveDevice device;
    TestKeyboard keyboard;
    std::unique_ptr<WaveOutput> output;
};

TestDeviceOptions playing(int waitsPerBlock = 1) {
    return TestDeviceOptions{.done = DonePolicy::InWait, .waitsPerBlock = waitsPerBlock};
}

TestDeviceOptions neverDone() {
    return TestDeviceOptions{.done = DonePolicy::Manual};
}

// Opening: the device, for the format.
constexpr std::size_t openingCalls = 1;

TEST(WaveOutput, OpeningOpensTheDeviceForTheFormat) {
    Rig rig;
    std::uint16_t* first = rig.submit(nullptr, 0);
    ASSERT_NE(first, nullptr);
    const WaveFormat& format = rig.device.format();
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samplesPerSecond, 11025u);
    EXPECT_EQ(format.bytesPerSecond, 22050u);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 8);
    EXPECT_EQ(rig.device.callsWithoutWait(), (std::vector<DeviceCall>{{DeviceOp::Open}}));
    EXPECT_EQ(rig.keyboard.polls(), 0);
}

TEST(WaveOutput, FirstBlockQueuedNeverWaits) {
    Rig rig(playing());
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, blockWords);
    ASSERT_NE(b1, nullptr);
    EXPECT_NE(b1, b0);
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.device.count(DeviceOp::Wait), 0);
    EXPECT_EQ(rig.callsFrom(openingCalls),
              (std::vector<DeviceCall>{{DeviceOp::Write, b0, blockBytes}}));
}

TEST(WaveOutput, SecondBlockWaitsForTheFirstAndHandsItOutAgain) {
    Rig rig(playing(2));
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, blockWords);
    std::uint16_t* next = rig.submit(b1, blockWords);
    EXPECT_EQ(next, b0);
    // Two passes of the wait: each looks at the keyboard once, then yields.
    EXPECT_EQ(rig.keyboard.polls(), 2);
    EXPECT_EQ(rig.device.count(DeviceOp::Wait), 2);
    EXPECT_EQ(rig.callsFrom(openingCalls + 1),
              (std::vector<DeviceCall>{{DeviceOp::Write, b1, blockBytes}}));
}

TEST(WaveOutput, SlotZeroIsHandedOutWhenBothAreFree) {
    // A device that takes each block at once: slot 0 comes back every time.
    Rig rig;
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.submit(b0, blockWords), b0);
    }
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.device.count(DeviceOp::Write), 3);
}

TEST(WaveOutput, EmptyScoreOpensAndDrainsAndQueuesNothing) {
    Rig rig(playing());
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    EXPECT_EQ(rig.submit(b0, 0), b0);
    EXPECT_EQ(rig.submit(b0, -1), nullptr);
    EXPECT_FALSE(rig.output->keyAborted());
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.callsFrom(openingCalls), (std::vector<DeviceCall>{{DeviceOp::Drain}}));
    rig.output.reset();
    EXPECT_EQ(rig.device.count(DeviceOp::Drop), 0);  // drained: nothing left to drop
}

TEST(WaveOutput, ShortScoreComesBackAtOnceAndClosingWaitsForIt) {
    Rig rig(playing(3));
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, 100);
    EXPECT_NE(b1, b0);
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.submit(b1, -1), nullptr);
    // Three passes of the closing wait until slot 0 has played.
    EXPECT_EQ(rig.keyboard.polls(), 3);
    EXPECT_EQ(rig.callsFrom(openingCalls),
              (std::vector<DeviceCall>{{DeviceOp::Write, b0, 200}, {DeviceOp::Drain}}));
    EXPECT_EQ(rig.device.words().size(), 100u);
}

TEST(WaveOutput, CountZeroWhileSlotZeroPlaysGivesTheSameBlockBack) {
    // Exactly one block: the final call gives slot 1's block back unplayed.
    Rig rig(neverDone());
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, blockWords);
    EXPECT_EQ(rig.submit(b1, 0), b1);
    EXPECT_EQ(rig.submit(b1, 0), b1);
    EXPECT_EQ(rig.device.count(DeviceOp::Write), 1);
    EXPECT_EQ(rig.keyboard.polls(), 0);

    // Closing waits until the device is done with slot 0.
    int waits = 0;
    rig.device.onWait = [&waits](TestWaveDevice& device) {
        if (++waits == 5) {
            device.finishOldest();
        }
    };
    EXPECT_EQ(rig.submit(b1, -1), nullptr);
    EXPECT_EQ(waits, 5);
    EXPECT_EQ(rig.device.count(DeviceOp::Drain), 1);
}

TEST(WaveOutput, BlockThatIsNoSlotsQueuesNothing) {
    Rig rig;
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::array<std::uint16_t, 4> stranger{};
    EXPECT_EQ(rig.submit(stranger.data(), 4), b0);
    EXPECT_EQ(rig.device.count(DeviceOp::Write), 0);
}

TEST(WaveOutput, BlocksReachTheDeviceUnchanged) {
    Rig rig(playing());
    std::uint16_t* block = rig.submit(nullptr, 0);
    std::vector<std::uint16_t> expected;
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < blockWords; ++i) {
            block[i] = static_cast<std::uint16_t>(b * 7919 + i * 31);
        }
        const int count = b == 2 ? 1234 : blockWords;
        expected.insert(expected.end(), block, block + count);
        block = rig.submit(block, count);
    }
    rig.submit(block, -1);
    EXPECT_EQ(rig.device.words(), expected);
}

TEST(WaveOutput, KeyDuringTheLastBlockEndsAtOnceAndDrainsNothing) {
    Rig rig(neverDone(), 3);
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, 100);
    EXPECT_EQ(rig.submit(b1, -1), nullptr);
    EXPECT_TRUE(rig.output->keyAborted());
    EXPECT_EQ(rig.keyboard.polls(), 3);
    EXPECT_EQ(rig.keyboard.keysRead(), 1);  // taken, so it does not reach the shell
    // Nothing was drained on the way out.
    EXPECT_EQ(rig.callsFrom(openingCalls), (std::vector<DeviceCall>{{DeviceOp::Write, b0, 200}}));
    // Only when the output goes does the device drop the queue, once.
    rig.output.reset();
    EXPECT_EQ(rig.callsFrom(openingCalls + 1), (std::vector<DeviceCall>{{DeviceOp::Drop}}));
    EXPECT_EQ(rig.device.queued(), 0u);
}

TEST(WaveOutput, KeyWaitingBeforePlaybackStopsAtTheFirstLook) {
    Rig rig(playing(100), 1);
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, blockWords);
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.submit(b1, blockWords), nullptr);
    EXPECT_EQ(rig.keyboard.polls(), 1);
    EXPECT_EQ(rig.device.count(DeviceOp::Wait), 0);
    EXPECT_TRUE(rig.output->keyAborted());
}

TEST(WaveOutput, DeviceThatNeverFinishesIsWaitedForUntilAKey) {
    Rig rig(neverDone(), 1000);
    std::uint16_t* b0 = rig.submit(nullptr, 0);
    std::uint16_t* b1 = rig.submit(b0, blockWords);
    EXPECT_EQ(rig.submit(b1, blockWords), nullptr);
    EXPECT_EQ(rig.keyboard.polls(), 1000);
    EXPECT_EQ(rig.device.count(DeviceOp::Wait), 999);
}

TEST(WaveOutput, RefusalsComeBackAsTheDevicesErrorAndStopEverything) {
    struct Case {
        DeviceOp op;
        int call;
        ErrorKind kind;
    };

    const std::vector<Case> cases{
        {DeviceOp::Open, 1, ErrorKind::Device},  {DeviceOp::Open, 1, ErrorKind::Memory},
        {DeviceOp::Write, 1, ErrorKind::Device}, {DeviceOp::Write, 3, ErrorKind::Device},
        {DeviceOp::Wait, 1, ErrorKind::Device},  {DeviceOp::Wait, 4, ErrorKind::Device},
        {DeviceOp::Drain, 1, ErrorKind::Device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << deviceOpName(c.op) << " call " << c.call);
        TestDeviceOptions options = playing(2);
        options.refuseCall[static_cast<std::size_t>(c.op)] = c.call;
        options.refusalKind = c.kind;
        Rig rig(options);
        std::optional<Error> failure;
        std::uint16_t* block = nullptr;
        for (int i = 0; i <= 7 && !failure; ++i) {
            Result<std::uint16_t*> handed = rig.output->submitBlock(block, i == 0   ? 0
                                                                           : i == 7 ? -1
                                                                                    : blockWords);
            if (!handed) {
                failure = handed.error();
            } else {
                block = handed.value();
            }
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind, c.kind);
        EXPECT_NE(failure->detail.find(deviceOpName(c.op)), std::string::npos) << failure->detail;
        rig.output.reset();
        // Dropped once when opened and not drained; never drained after a failure.
        const bool opened = c.op != DeviceOp::Open;
        EXPECT_EQ(rig.device.count(DeviceOp::Drop), opened && c.op != DeviceOp::Drain ? 1 : 0);
        EXPECT_EQ(rig.device.count(DeviceOp::Drain), c.op == DeviceOp::Drain ? 1 : 0);
    }
}

TEST(WaveOutput, WordLimitRefusesTheWriteThatPassesIt) {
    TestDeviceOptions options;
    options.wordLimit = 2 * blockWords + 5;
    Rig rig(options);
    std::uint16_t* block = rig.submit(nullptr, 0);
    block = rig.submit(block, blockWords);
    block = rig.submit(block, blockWords);
    EXPECT_FALSE(rig.output->submitBlock(block, 6).ok());
    EXPECT_EQ(rig.device.wordsQueued(), 2u * blockWords);
}

}  // namespace
}  // namespace quintora
