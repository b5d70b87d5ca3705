#include "audio/wave_output.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "audio/test_wave_device.h"

namespace quintora {
namespace {

constexpr std::uint32_t blockBytes = 65536;

// The block logic in front of a test device and a test keyboard.
struct Rig {
    explicit Rig(TestDeviceOptions options = {}, int keyAtPoll = 0)
        : device(options),
          keyboard(keyAtPoll),
          output(std::make_unique<WaveOutput>(device, keyboard)) {}

    // The calls since the first `from`, without the idle ones.
    std::vector<DeviceCall> callsFrom(std::size_t from) const {
        const std::vector<DeviceCall> all = device.callsWithoutIdle();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }

    TestWaveDevice device;
    TestKeyboard keyboard;
    std::unique_ptr<WaveOutput> output;
};

TestDeviceOptions playing(int idlesPerBlock = 1) {
    return TestDeviceOptions{.done = DonePolicy::InIdle, .idlesPerBlock = idlesPerBlock};
}

TestDeviceOptions neverDone() {
    return TestDeviceOptions{.done = DonePolicy::Manual};
}

// Opening: the device format, then data and header block of slot 0, then of slot 1.
constexpr std::size_t openingCalls = 9;

TEST(WaveOutput, OpeningOpensTheDeviceAndSetsUpBothSlots) {
    Rig rig;
    std::uint16_t* first = rig.output->submitBlock(nullptr, 0);
    ASSERT_NE(first, nullptr);
    const WaveFormat& format = rig.device.format();
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samplesPerSecond, 11025u);
    EXPECT_EQ(format.bytesPerSecond, 22050u);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 8);

    const std::vector<DeviceCall> calls = rig.device.callsWithoutIdle();
    ASSERT_EQ(calls.size(), openingCalls);
    EXPECT_EQ(calls[0].op, DeviceOp::Open);
    for (std::size_t i = 1; i < openingCalls; i += 2) {
        EXPECT_EQ(calls[i], (DeviceCall{DeviceOp::Allocate, nullptr, blockBytes}));
        EXPECT_EQ(calls[i + 1].op, DeviceOp::Lock);
        EXPECT_NE(calls[i + 1].data, nullptr);
    }
    // Slot 0's data block is the first one locked.
    EXPECT_EQ(calls[2].data, first);
    EXPECT_EQ(rig.keyboard.polls(), 0);
}

TEST(WaveOutput, FirstBlockQueuedNeverWaits) {
    Rig rig(playing());
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, blockWords);
    ASSERT_NE(b1, nullptr);
    EXPECT_NE(b1, b0);
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.device.count(DeviceOp::Idle), 0);
    EXPECT_EQ(rig.callsFrom(openingCalls),
              (std::vector<DeviceCall>{{DeviceOp::Prepare, b0, blockBytes},
                                       {DeviceOp::Write, b0, blockBytes}}));
}

TEST(WaveOutput, SecondBlockWaitsForTheFirstAndUnpreparesItOnHandOut) {
    Rig rig(playing(2));
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, blockWords);
    std::uint16_t* next = rig.output->submitBlock(b1, blockWords);
    EXPECT_EQ(next, b0);
    // Two passes of the wait: each looks at the keyboard once, then yields.
    EXPECT_EQ(rig.keyboard.polls(), 2);
    EXPECT_EQ(rig.device.count(DeviceOp::Idle), 2);
    EXPECT_EQ(rig.callsFrom(openingCalls + 2),
              (std::vector<DeviceCall>{{DeviceOp::Prepare, b1, blockBytes},
                                       {DeviceOp::Write, b1, blockBytes},
                                       {DeviceOp::Unprepare, b0, blockBytes}}));
}

TEST(WaveOutput, SlotZeroIsHandedOutWhenBothAreFree) {
    // A device that takes each block at once: slot 0 comes back every time.
    Rig rig;
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.output->submitBlock(b0, blockWords), b0);
    }
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.device.count(DeviceOp::Unprepare), 3);
}

TEST(WaveOutput, EmptyScoreOpensAndClosesAndQueuesNothing) {
    Rig rig(playing());
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    EXPECT_EQ(rig.output->submitBlock(b0, 0), b0);
    EXPECT_EQ(rig.output->submitBlock(b0, -1), nullptr);
    EXPECT_FALSE(rig.output->keyAborted());
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.callsFrom(openingCalls), (std::vector<DeviceCall>{{DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Close}}));
    EXPECT_EQ(rig.device.liveMemory(), 0);
}

TEST(WaveOutput, ShortScoreComesBackAtOnceAndClosingWaitsForIt) {
    Rig rig(playing(3));
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, 100);
    EXPECT_NE(b1, b0);
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.output->submitBlock(b1, -1), nullptr);
    // Three passes of the closing wait until slot 0 has played.
    EXPECT_EQ(rig.keyboard.polls(), 3);
    EXPECT_EQ(rig.callsFrom(openingCalls), (std::vector<DeviceCall>{{DeviceOp::Prepare, b0, 200},
                                                                    {DeviceOp::Write, b0, 200},
                                                                    {DeviceOp::Unprepare, b0, 200},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Unlock},
                                                                    {DeviceOp::Release},
                                                                    {DeviceOp::Close}}));
    EXPECT_EQ(rig.device.words().size(), 100u);
}

TEST(WaveOutput, CountZeroWhileSlotZeroPlaysGivesTheSameBlockBack) {
    // Exactly one block: the final call gives slot 1's block back unplayed.
    Rig rig(neverDone());
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, blockWords);
    EXPECT_EQ(rig.output->submitBlock(b1, 0), b1);
    EXPECT_EQ(rig.output->submitBlock(b1, 0), b1);
    EXPECT_EQ(rig.device.count(DeviceOp::Write), 1);
    EXPECT_EQ(rig.keyboard.polls(), 0);

    // Closing waits until the device is done with slot 0.
    int idles = 0;
    rig.device.onIdle = [&idles](TestWaveDevice& device) {
        if (++idles == 5) {
            device.finishOldest();
        }
    };
    EXPECT_EQ(rig.output->submitBlock(b1, -1), nullptr);
    EXPECT_EQ(idles, 5);
    EXPECT_EQ(rig.device.count(DeviceOp::Close), 1);
    EXPECT_EQ(rig.device.count(DeviceOp::Unprepare), 1);
}

TEST(WaveOutput, BlockThatIsNoSlotsQueuesNothing) {
    Rig rig;
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::array<std::uint16_t, 4> stranger{};
    EXPECT_EQ(rig.output->submitBlock(stranger.data(), 4), b0);
    EXPECT_EQ(rig.device.count(DeviceOp::Write), 0);
}

TEST(WaveOutput, BlocksReachTheDeviceUnchanged) {
    Rig rig(playing());
    std::uint16_t* block = rig.output->submitBlock(nullptr, 0);
    std::vector<std::uint16_t> expected;
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < blockWords; ++i) {
            block[i] = static_cast<std::uint16_t>(b * 7919 + i * 31);
        }
        const int count = b == 2 ? 1234 : blockWords;
        expected.insert(expected.end(), block, block + count);
        block = rig.output->submitBlock(block, count);
    }
    rig.output->submitBlock(block, -1);
    EXPECT_EQ(rig.device.words(), expected);
}

TEST(WaveOutput, KeyDuringTheLastBlockEndsAtOnceAndReleasesNothing) {
    Rig rig(neverDone(), 3);
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, 100);
    EXPECT_EQ(rig.output->submitBlock(b1, -1), nullptr);
    EXPECT_TRUE(rig.output->keyAborted());
    EXPECT_EQ(rig.keyboard.polls(), 3);
    EXPECT_EQ(rig.keyboard.keysRead(), 1);  // taken, so it does not reach the shell
    // Nothing was unprepared, released or closed on the way out.
    EXPECT_EQ(rig.callsFrom(openingCalls),
              (std::vector<DeviceCall>{{DeviceOp::Prepare, b0, 200}, {DeviceOp::Write, b0, 200}}));
    // Only when the output goes does the device drop the queue; the memory is
    // freed so that nothing leaks, without unprepare or close.
    rig.output.reset();
    const std::vector<DeviceCall> after = rig.callsFrom(openingCalls + 2);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().op, DeviceOp::Abandon);
    EXPECT_EQ(rig.device.count(DeviceOp::Unprepare), 0);
    EXPECT_EQ(rig.device.count(DeviceOp::Close), 0);
    EXPECT_EQ(rig.device.liveMemory(), 0);
}

TEST(WaveOutput, KeyWaitingBeforePlaybackStopsAtTheFirstLook) {
    Rig rig(playing(100), 1);
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, blockWords);
    EXPECT_EQ(rig.keyboard.polls(), 0);
    EXPECT_EQ(rig.output->submitBlock(b1, blockWords), nullptr);
    EXPECT_EQ(rig.keyboard.polls(), 1);
    EXPECT_EQ(rig.device.count(DeviceOp::Idle), 0);
    EXPECT_TRUE(rig.output->keyAborted());
}

TEST(WaveOutput, DeviceThatNeverFinishesIsWaitedForUntilAKey) {
    Rig rig(neverDone(), 1000);
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, blockWords);
    EXPECT_EQ(rig.output->submitBlock(b1, blockWords), nullptr);
    EXPECT_EQ(rig.keyboard.polls(), 1000);
    EXPECT_EQ(rig.device.count(DeviceOp::Idle), 999);
}

TEST(WaveOutput, RefusalsEndWithTheirFailureKind) {
    struct Case {
        DeviceOp op;
        int call;
        OutputFailureKind kind;
    };

    const std::vector<Case> cases{
        {DeviceOp::Open, 1, OutputFailureKind::DeviceRefused},
        {DeviceOp::Allocate, 1, OutputFailureKind::OutOfMemory},
        {DeviceOp::Allocate, 2, OutputFailureKind::OutOfMemory},
        {DeviceOp::Allocate, 3, OutputFailureKind::OutOfMemory},
        {DeviceOp::Allocate, 4, OutputFailureKind::OutOfMemory},
        {DeviceOp::Lock, 1, OutputFailureKind::OutOfMemory},
        {DeviceOp::Lock, 2, OutputFailureKind::OutOfMemory},
        {DeviceOp::Lock, 3, OutputFailureKind::OutOfMemory},
        {DeviceOp::Lock, 4, OutputFailureKind::OutOfMemory},
        {DeviceOp::Prepare, 1, OutputFailureKind::DeviceRefused},
        {DeviceOp::Prepare, 2, OutputFailureKind::DeviceRefused},
        {DeviceOp::Write, 1, OutputFailureKind::DeviceRefused},
        {DeviceOp::Write, 3, OutputFailureKind::DeviceRefused},
        {DeviceOp::Unprepare, 1, OutputFailureKind::DeviceRefused},
        {DeviceOp::Unprepare, 2, OutputFailureKind::DeviceRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << deviceOpName(c.op) << " call " << c.call);
        TestDeviceOptions options = playing();
        options.refuseCall[static_cast<std::size_t>(c.op)] = c.call;
        Rig rig(options);
        bool failed = false;
        try {
            std::uint16_t* block = rig.output->submitBlock(nullptr, 0);
            for (int i = 0; i < 6; ++i) {
                block = rig.output->submitBlock(block, blockWords);
            }
            rig.output->submitBlock(block, -1);
        } catch (const OutputFailure& failure) {
            failed = true;
            EXPECT_EQ(failure.kind, c.kind);
            EXPECT_NE(failure.detail.find(deviceOpName(c.op)), std::string::npos) << failure.detail;
        }
        EXPECT_TRUE(failed);
        rig.output.reset();
        EXPECT_EQ(rig.device.liveMemory(), 0);
        EXPECT_EQ(rig.device.count(DeviceOp::Close), 0);
    }
}

TEST(WaveOutput, UnprepareRefusedWhileClosingIsNotLookedAt) {
    TestDeviceOptions options = playing();
    options.refuseCall[static_cast<std::size_t>(DeviceOp::Unprepare)] = 1;
    Rig rig(options);
    std::uint16_t* b0 = rig.output->submitBlock(nullptr, 0);
    std::uint16_t* b1 = rig.output->submitBlock(b0, 10);
    EXPECT_EQ(rig.output->submitBlock(b1, -1), nullptr);
    EXPECT_EQ(rig.device.count(DeviceOp::Unprepare), 1);
    EXPECT_EQ(rig.device.count(DeviceOp::Close), 1);
    EXPECT_EQ(rig.device.liveMemory(), 0);
}

TEST(WaveOutput, WordLimitRefusesTheWriteThatPassesIt) {
    TestDeviceOptions options;
    options.wordLimit = 2 * blockWords + 5;
    Rig rig(options);
    std::uint16_t* block = rig.output->submitBlock(nullptr, 0);
    block = rig.output->submitBlock(block, blockWords);
    block = rig.output->submitBlock(block, blockWords);
    EXPECT_THROW(rig.output->submitBlock(block, 6), OutputFailure);
    EXPECT_EQ(rig.device.wordsQueued(), 2u * blockWords);
}

}  // namespace
}  // namespace quintora
