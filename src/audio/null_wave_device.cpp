#include "audio/null_wave_device.h"

#include <atomic>

#include "audio/stream_backend.h"
#include "audio/streaming_wave_device.h"

namespace quintora {

namespace {

class NullStream final : public StreamBackend {
public:
    bool open(const WaveFormat& format) override {
        frameBytes_ = format.blockAlign != 0 ? format.blockAlign : 1;
        return true;
    }

    bool write(std::span<const std::uint8_t> bytes, std::stop_token) override {
        played_.fetch_add(bytes.size() / frameBytes_);
        return true;
    }

    bool drain() override { return true; }

    void drop() override {}

    bool close() override { return true; }

    std::string error() const override { return {}; }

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
