// The ALSA device with the real ALSA library and no sound card: `default` is
// redefined by a configuration of the test's own as a file over a null device,
// which takes every byte at once and keeps it.
#include "audio/alsa_wave_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/keyboard.h"

namespace quintora {
namespace {

namespace fs = std::filesystem;

class AlsaWaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quintora-alsa-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        output_ = folder_ / "heard.raw";
    }

    void TearDown() override {
        ::unsetenv("ALSA_CONFIG_PATH");
        fs::remove_all(folder_);
    }

    // ALSA reads ALSA_CONFIG_PATH when a device opens.
    void useConfiguration(const std::string& text) {
        const fs::path path = folder_ / "asound.conf";
        std::ofstream(path) << text;
        ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }

    void useFileDevice() {
        useConfiguration("pcm.!default { type file slave.pcm \"nothing\" file \"" +
                         output_.string() +
                         "\" format \"raw\" }\n"
                         "pcm.nothing { type null }\n");
    }

    std::vector<std::uint8_t> heard() const {
        std::ifstream in(output_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
    fs::path output_;
};

// A block of `bytes` whose every byte tells where it stands and in which block.
std::vector<std::uint8_t> pattern(std::size_t bytes, std::uint8_t seed) {
    std::vector<std::uint8_t> block(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        block[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    }
    return block;
}

void waitUntilDone(WaveDevice& device, const DeviceBlock& block) {
    NoKeyboard keyboard;
    for (int pass = 0; pass < 400 && !block.done.load(); ++pass) {
        ASSERT_TRUE(device.wait(keyboard).ok());
    }
    ASSERT_TRUE(block.done.load());
}

TEST_F(AlsaWaveDeviceTest, PlaysEveryBlockWholeInTheOrderQueued) {
    useFileDevice();
    std::unique_ptr<WaveDevice> device = makeAlsaWaveDevice();
    const Status opened = device->open(WaveFormat{});
    ASSERT_TRUE(opened.ok()) << opened.error().detail;

    // As the block logic does: two slots taking turns, the last block short.
    std::vector<std::uint8_t> slots[2] = {std::vector<std::uint8_t>(65536),
                                          std::vector<std::uint8_t>(65536)};
    DeviceBlock blocks[2];
    const std::size_t lengths[] = {65536, 65536, 65536, 1234};
    std::vector<std::uint8_t> expected;
    for (std::size_t n = 0; n < std::size(lengths); ++n) {
        SCOPED_TRACE(n);
        const std::size_t slot = n % 2;
        DeviceBlock& block = blocks[slot];
        if (n >= 2) {
            waitUntilDone(*device, block);
        }
        const std::vector<std::uint8_t> bytes = pattern(lengths[n], static_cast<std::uint8_t>(n));
        std::copy(bytes.begin(), bytes.end(), slots[slot].begin());
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        block.bytes = {slots[slot].data(), lengths[n]};
        block.done.store(false);
        ASSERT_TRUE(device->write(block).ok());
    }
    waitUntilDone(*device, blocks[0]);
    waitUntilDone(*device, blocks[1]);
    const Status drained = device->drain();
    EXPECT_TRUE(drained.ok()) << drained.error().detail;

    EXPECT_TRUE(heard() == expected) << heard().size() << " bytes heard of " << expected.size();
    EXPECT_EQ(device->framesPlayed(), expected.size() / 2);
    EXPECT_EQ(device->underruns(), 0u);
}

TEST_F(AlsaWaveDeviceTest, RefusesABlockBeforeItIsOpen) {
    useFileDevice();
    std::unique_ptr<WaveDevice> device = makeAlsaWaveDevice();
    std::vector<std::uint8_t> bytes(64, 128);
    DeviceBlock block;
    block.bytes = bytes;
    block.done.store(false);
    EXPECT_FALSE(device->write(block).ok());
    device->drop();
    EXPECT_TRUE(heard().empty());
}

TEST_F(AlsaWaveDeviceTest, AnOpenThatFailsSaysWhyAndWhereToTurn) {
    useConfiguration("pcm.!default { type hw card 31 device 0 }\n");
    std::unique_ptr<WaveDevice> device = makeAlsaWaveDevice();
    const Status opened = device->open(WaveFormat{});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, ErrorKind::Device);
    const std::string why = opened.error().detail;
    EXPECT_EQ(why.rfind("cannot open the audio device \"default\": ", 0), 0u) << why;
    EXPECT_NE(why.find("~/.asoundrc"), std::string::npos) << why;
    EXPECT_NE(why.find("quintora-export"), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

TEST_F(AlsaWaveDeviceTest, DroppedWithBlocksQueuedItLetsGoAtOnce) {
    useFileDevice();
    std::vector<std::uint8_t> bytes = pattern(65536, 3);
    DeviceBlock block;
    {
        std::unique_ptr<WaveDevice> device = makeAlsaWaveDevice();
        ASSERT_TRUE(device->open(WaveFormat{}).ok());
        block.bytes = bytes;
        block.done.store(false);
        ASSERT_TRUE(device->write(block).ok());
        const auto start = std::chrono::steady_clock::now();
        device->drop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // Nothing is written to a block after this; the device is closed.
        EXPECT_FALSE(device->write(block).ok());
    }
}

}  // namespace
}  // namespace quintora
