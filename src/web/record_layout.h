#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace quintora {

// Where the fields of the engine's records lie, as JSON for quintora.js. A
// record is a run of 32-bit words, one a field (pointers too, in 32-bit
// WebAssembly); for each record its size in words and the word of each
// field, marked "i" when it is signed and "s" when it is a text (a pointer
// to UTF-8 ending in a zero byte):
//   {"run":{"size":31,"fields":{"status":[0,"i"],"errorText":[5,"s"],...}},...}
// The fields are listed once, by the X-macro of each record:
//   layout.record("note", sizeof(WebNote), [&] { QUINTORA_WEB_NOTE(NOTE_FIELD) });
// with NOTE_FIELD(type, name) QUINTORA_LAYOUT_FIELD(layout, WebNote, type, name).
class RecordLayout {
public:
    template <typename ListFields>
    void record(const char* name, std::size_t bytes, ListFields listFields) {
        json_ += std::string("\"") + name + "\":{\"size\":" + std::to_string(bytes / 4) +
                 ",\"fields\":{";
        listFields();
        json_.back() = '}';  // the last field's comma, or the fields' own brace
        json_ += "},";
    }

    template <typename Type>
    void field(const char* name, std::size_t offset) {
        const char* kind = std::is_same_v<Type, std::int32_t>  ? ",\"i\"],"
                           : std::is_same_v<Type, const char*> ? ",\"s\"],"
                                                               : "],";
        json_ += std::string("\"") + name + "\":[" + std::to_string(offset / 4) + kind;
    }

    // The JSON so far: an open object whose members end in commas. The
    // caller adds its own members and the closing brace.
    std::string& json() { return json_; }

private:
    std::string json_ = "{";
};

#define QUINTORA_LAYOUT_FIELD(layout, Record, type, name) \
    layout.field<type>(#name, offsetof(Record, name));

}  // namespace quintora
