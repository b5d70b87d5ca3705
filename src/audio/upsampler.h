#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quintora {

// Draws the 11025 Hz stereo sound out to 48000 Hz, for a codec that takes
// no other rate near it (Opus): output sample n lies at n * 147 / 640 of an
// input sample, on the straight line between the two input samples around
// it; past the last input sample, the line stays at that sample's value. A
// value is (a * (640 - f) + b * f) / 81920 as a float, a and b the two
// 8-bit samples less 128 and f = n * 147 mod 640: whole numbers up to one
// rounded division, so the same on every system. N input frames give
// ceil(N * 640 / 147) output frames, whatever blocks they come in.
class Upsampler {
public:
    static constexpr std::uint32_t inputRate = 11025;
    static constexpr std::uint32_t outputRate = 48000;

    // The output frames that `inputFrames` frames give.
    static std::uint64_t outputFrames(std::uint64_t inputFrames);

    // Takes the next input bytes (left, right, unsigned 8-bit, whole frames)
    // and returns every output sample (left, right) that they complete.
    // The span stays valid until the next call.
    std::span<const float> add(std::span<const std::uint8_t> bytes);

    // The output samples that only the end of the sound completes.
    std::span<const float> finish();

private:
    // Output frames up to (not including) the one at `endTime`, in 640ths
    // of an input frame; frame(i) gives input frame i's two bytes.
    template <typename Frame>
    void produce(std::uint64_t endTime, Frame frame);

    std::uint64_t inputFrames_ = 0;      // input frames taken so far
    std::uint64_t outputFrames_ = 0;     // output frames given so far
    std::uint8_t last_[2] = {128, 128};  // the last input frame taken
    std::vector<float> out_;
};

}  // namespace quintora
