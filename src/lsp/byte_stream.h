#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quintora {

// Where the server's bytes come from: standard input, or memory in tests and
// the fuzzer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `buffer.size()` bytes into `buffer`, blocking until at least one
    // is there; 0 at the end of the input (the client went away).
    virtual std::size_t read(std::span<char> buffer) = 0;
};

// Where its messages go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // All of `bytes`, flushed; false when the other side is gone.
    virtual bool write(std::string_view bytes) = 0;
};

}  // namespace quintora
