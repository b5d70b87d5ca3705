#include "lsp/json_text.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace quintora {

void JsonText::string(std::string_view value) {
    // Printable ASCII is the common case and is copied in runs between the
    // two escapes; anything else (control bytes, UTF-8, bytes that are no
    // UTF-8) goes through nlohmann-json, so that its escapes and
    // replacements stay the one account.
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            out_ += nlohmann::json(std::string(value))
                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    }
    out_ += '"';
    std::size_t from = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '"' || value[at] == '\\') {
            out_.append(value.substr(from, at - from));
            out_ += '\\';
            from = at;
        }
    }
    out_.append(value.substr(from));
    out_ += '"';
}

void JsonText::key(std::string_view name) {
    string(name);
    out_ += ':';
}

void JsonText::number(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
}

void JsonText::number(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
}

}  // namespace quintora
