#pragma once

#include "lsp/byte_stream.h"

namespace quintora {

// Standard input and output as the byte streams of the protocol: in binary
// mode (on Windows text mode would turn the header's CR LF into CR CR LF),
// and a client gone away is an end or a refused write, never a signal.
void prepareStandardStreams();

class StandardInput final : public ByteSource {
public:
    std::size_t read(std::span<char> buffer) override;
};

class StandardOutput final : public ByteSink {
public:
    bool write(std::string_view bytes) override;
};

}  // namespace quintora
