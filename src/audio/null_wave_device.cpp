#include "audio/null_wave_device.h"

#include <atomic>

#include "audio/stream_backend.h"
#include "audio/streaming_wave_device.h"

namespace quintora {

namespace {

// The whole of a backend: it takes every byte at once and counts the frames
// as heard.
class NullStream final : public StreamBackend {
public:
    Status open(const WaveFormat& format) override {
        frameBytes_ = format.blockAlign != 0 ? format.blockAlign : 1;
        return {};
    }

    Status write(std::span<const std::uint8_t> bytes, std::stop_token) override {
        played_.fetch_add(bytes.size() / frameBytes_);
        return {};
    }

    Status drain() override { return {}; }

    void drop() override {}

    Status close() override { return {}; }

    std::uint64_t framesPlayed() const override { return played_.load(); }

private:
    std::size_t frameBytes_ = 1;
    std::atomic<std::uint64_t> played_{0};
};

}  // namespace

std::unique_ptr<WaveDevice> makeNullWaveDevice() {
    return std::make_unique<StreamingWaveDevice>(std::make_unique<NullStream>());
}

}  // namespace quintora
