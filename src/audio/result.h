#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quintora {

// What kind of failure it is; the program turns each into its exit status
// (Usage 1, Memory 2, Device 4).
enum class ErrorKind : std::uint8_t {
    Usage,   // asked for something that does not exist (an output not built in)
    Memory,  // memory ran out
    Device,  // the sound output or the file refused, or failed on the way
};

// A failure on its way to the one place that tells a person and ends the run.
struct Error {
    ErrorKind kind = ErrorKind::Device;
    std::string detail;  // one line for a person; may be empty
};

// A value or the failure that stands in its place. A caller cannot drop it
// unseen ([[nodiscard]]); it passes the error up or looks at the value.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT: a value converts

    Result(Error error) : state_(std::move(error)) {}  // NOLINT: so does a failure

    bool ok() const { return state_.index() == 0; }

    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }

    const T& value() const { return std::get<0>(state_); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// An operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;

    Result(Error error) : error_(std::move(error)) {}  // NOLINT: a failure converts

    bool ok() const { return !error_.has_value(); }

    explicit operator bool() const { return ok(); }

    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;

inline Error deviceError(std::string detail) {
    return Error{ErrorKind::Device, std::move(detail)};
}

}  // namespace quintora
