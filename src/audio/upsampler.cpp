#include "audio/upsampler.h"

namespace quintora {

namespace {

constexpr std::uint64_t step = 147;    // input time per output frame, in 640ths
constexpr std::uint64_t period = 640;  // one input frame, in 640ths
constexpr float scale = 640.0f * 128.0f;

}  // namespace

std::uint64_t Upsampler::outputFrames(std::uint64_t inputFrames) {
    return (inputFrames * period + step - 1) / step;
}

template <typename Frame>
void Upsampler::produce(std::uint64_t endTime, Frame frame) {
    for (std::uint64_t time = outputFrames_ * step; time < endTime; time += step) {
        const std::uint64_t at = time / period;
        const auto f = static_cast<std::int32_t>(time % period);
        const std::uint8_t* a = frame(at);
        const std::uint8_t* b = frame(at + 1);
        for (int channel = 0; channel < 2; ++channel) {
            const std::int32_t sum = (a[channel] - 128) * (640 - f) + (b[channel] - 128) * f;
            out_.push_back(static_cast<float>(sum) / scale);
        }
        ++outputFrames_;
    }
}

std::span<const float> Upsampler::add(std::span<const std::uint8_t> bytes) {
    out_.clear();
    const std::uint64_t first = inputFrames_;  // the block's first frame
    const std::uint64_t count = bytes.size() / 2;
    if (count == 0) {
        return {};
    }
    const std::uint8_t before[2] = {last_[0], last_[1]};
    // Every output frame whose right-hand input frame has come: the last
    // frame of the block is still needed as the left one of the next.
    produce((first + count - 1) * period,
            [&](std::uint64_t i) { return i < first ? before : bytes.data() + 2 * (i - first); });
    const std::size_t end = 2 * static_cast<std::size_t>(count);  // an odd last byte is no frame
    last_[0] = bytes[end - 2];
    last_[1] = bytes[end - 1];
    inputFrames_ += count;
    return out_;
}

std::span<const float> Upsampler::finish() {
    out_.clear();
    if (inputFrames_ > 0) {
        // Only the last frame is left: it is both ends of the line.
        produce(inputFrames_ * period, [&](std::uint64_t) { return last_; });
    }
    return out_;
}

}  // namespace quintora
