#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quintora {

// A JSON text written straight into a string, for the messages too large to
// build as a DOM first (the diagnostics of a long score: a DOM node per
// field, built, copied and freed, cost ten times the writing). The bytes are
// exactly those nlohmann-json's dump() makes of the same values, so members
// must be written in its order: object keys sorted. Parsing stays with
// nlohmann-json.
class JsonText {
public:
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

    void raw(std::string_view text) { out_ += text; }

    // A string value, escaped as dump() does (bytes that are no UTF-8 are
    // replaced).
    void string(std::string_view value);

    // `"key":`
    void key(std::string_view name);

    void number(std::int64_t value);
    void number(std::uint64_t value);

    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace quintora
