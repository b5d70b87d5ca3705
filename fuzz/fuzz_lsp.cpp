// Feeds arbitrary bytes to the language server as a client's standard input:
// the framing, the JSON, the methods, their params and the documents they
// carry. The server must take all of it without an exception, answer only
// with well-framed JSON-RPC messages, and end with status 0 or 1. Anything
// else traps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/language_server.h"
#include "lsp/memory_stream.h"
#include "lsp/server_loop.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_lsp: %s\n", what.c_str());
    __builtin_trap();
}

// Every write must be one frame whose body is a JSON-RPC 2.0 message.
class CheckingSink final : public quintora::ByteSink {
public:
    bool write(std::string_view bytes) override {
        constexpr std::string_view head = "Content-Length: ";
        if (bytes.substr(0, head.size()) != head) {
            fail("a write that is no frame");
        }
        const std::size_t end = bytes.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            fail("a frame without the end of its header");
        }
        const std::string_view body = bytes.substr(end + 4);
        if (std::to_string(body.size()) != bytes.substr(head.size(), end - head.size())) {
            fail("a Content-Length that is not the body's");
        }
        JsonRpcCheck check;
        if (!nlohmann::json::sax_parse(body, &check) || !check.isRpc()) {
            fail("a body that is no JSON-RPC message: " + std::string(body.substr(0, 200)));
        }
        return true;
    }

private:
    // Whether a body is a JSON object with "jsonrpc": "2.0" among its own
    // members, read as events: building the document for every frame cost
    // a tenth of the target's time.
    class JsonRpcCheck final : public nlohmann::json::json_sax_t {
    public:
        bool isRpc() const { return sawObject_ && sawVersion_; }

        bool null() override { return value(); }

        bool boolean(bool) override { return value(); }

        bool number_integer(number_integer_t) override { return value(); }

        bool number_unsigned(number_unsigned_t) override { return value(); }

        bool number_float(number_float_t, const string_t&) override { return value(); }

        bool string(string_t& text) override {
            if (depth_ == 1 && versionNext_ && text == "2.0") {
                sawVersion_ = true;
            }
            return value();
        }

        bool binary(binary_t&) override { return value(); }

        bool start_object(std::size_t) override {
            sawObject_ = sawObject_ || depth_ == 0;
            return open();
        }

        bool key(string_t& name) override {
            versionNext_ = depth_ == 1 && name == "jsonrpc";
            return true;
        }

        bool end_object() override { return close(); }

        bool start_array(std::size_t) override { return open(); }

        bool end_array() override { return close(); }

        bool parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception&) override {
            return false;
        }

    private:
        bool value() {
            versionNext_ = false;
            return true;
        }

        bool open() {
            versionNext_ = false;
            ++depth_;
            return true;
        }

        bool close() {
            --depth_;
            return true;
        }

        int depth_ = 0;
        bool sawObject_ = false;
        bool versionNext_ = false;
        bool sawVersion_ = false;
    };
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The size picks how the bytes arrive: all at once, or in pieces as a
    // pipe may hand them over.
    const std::size_t chunk = size % 3 == 0 ? size + 1 : size % 3 == 1 ? 1 : 13;
    quintora::MemorySource input(std::string(reinterpret_cast<const char*>(data), size), chunk);
    CheckingSink output;
    quintora::LanguageServer server;
    const int status = quintora::runLanguageServer(server, input, output, {});
    if (status != 0 && status != 1) {
        fail("exit status " + std::to_string(status));
    }
    return 0;
}
