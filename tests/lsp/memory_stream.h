#pragma once

#include <algorithm>
#include <string>

#include "lsp/byte_stream.h"

namespace quintora {

// Bytes from memory, handed out at most `chunk` at a time, as a pipe may.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t chunk = 1 << 20)
        : bytes_(std::move(bytes)), chunk_(chunk) {}

    std::size_t read(std::span<char> buffer) override {
        const std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - pos_});
        std::copy_n(bytes_.data() + pos_, n, buffer.data());
        pos_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

}  // namespace quintora
