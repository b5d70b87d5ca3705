#include "audio/upsampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quintora {
namespace {

// Every output sample of `bytes` given in blocks of `blockFrames` frames.
std::vector<float> upsample(const std::vector<std::uint8_t>& bytes, std::size_t blockFrames) {
    Upsampler upsampler;
    std::vector<float> out;
    for (std::size_t at = 0; at < bytes.size(); at += 2 * blockFrames) {
        const std::size_t size = std::min(2 * blockFrames, bytes.size() - at);
        const std::span<const float> part =
            upsampler.add(std::span<const std::uint8_t>(bytes).subspan(at, size));
        out.insert(out.end(), part.begin(), part.end());
    }
    const std::span<const float> rest = upsampler.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// A sound of `frames` frames that never repeats soon: left rises, right falls.
std::vector<std::uint8_t> ramps(std::size_t frames) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < frames; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
        bytes.push_back(static_cast<std::uint8_t>(255 - i * 13));
    }
    return bytes;
}

TEST(Upsampler, GivesTheOutputLengthOfTheSoundsDuration) {
    struct Case {
        std::uint64_t input;
        std::uint64_t output;
    };

    // 147 frames at 11025 Hz are 640 at 48000 Hz: ceil(input * 640 / 147).
    const std::vector<Case> cases{{0, 0}, {1, 5}, {2, 9}, {147, 640}, {148, 645}, {11025, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Upsampler::outputFrames(c.input), c.output);
        EXPECT_EQ(upsample(ramps(c.input), 64).size(), 2 * c.output);
    }
    // A day of sound, far past 32 bits of output frames.
    EXPECT_EQ(Upsampler::outputFrames(11025ull * 86400), 48000ull * 86400);
}

TEST(Upsampler, DrawsStraightLinesBetweenTheSamples) {
    // Left 128 then 228 (0 then 100 about the middle); right 0 then 255.
    const std::vector<float> out = upsample({128, 0, 228, 255}, 2);
    ASSERT_EQ(out.size(), 18u);
    // Output frame n lies at n * 147 / 640 of the first input interval...
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const int f = n * 147;
        EXPECT_EQ(out[2 * n], static_cast<float>(100 * f) / 81920.0f);
        EXPECT_EQ(out[2 * n + 1], static_cast<float>(-128 * (640 - f) + 127 * f) / 81920.0f);
    }
    // ...and past the last input frame the line holds its value.
    for (int n = 5; n < 9; ++n) {
        EXPECT_EQ(out[2 * n], 100.0f / 128.0f);
        EXPECT_EQ(out[2 * n + 1], 127.0f / 128.0f);
    }
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -1.0f);
}

TEST(Upsampler, SameOutputWhateverTheBlocks) {
    const std::vector<std::uint8_t> sound = ramps(1000);
    const std::vector<float> whole = upsample(sound, 1000);
    ASSERT_EQ(whole.size(), 2 * Upsampler::outputFrames(1000));
    for (std::size_t block : {1u, 2u, 146u, 147u, 148u, 999u}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(upsample(sound, block), whole);
    }
    // An empty block changes nothing.
    Upsampler upsampler;
    EXPECT_TRUE(upsampler.add({}).empty());
    EXPECT_TRUE(upsampler.finish().empty());
}

}  // namespace
}  // namespace quintora
