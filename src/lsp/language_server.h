#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/score_analysis.h"
#include "lsp/text_positions.h"

namespace quintora {

// The protocol side of the language server: it takes one message body at a
// time, answers requests, publishes diagnostics, and translates between the
// protocol's positions and the analysis' byte offsets. Every method is a
// handler bound by its name in one table (language_server.cpp). Nothing a
// client sends ends it but "exit": bad JSON, unknown methods, wrong params
// and positions past the end are answered or dropped.
class LanguageServer {
public:
    // Lines for a person (the program writes them to stderr).
    using Log = std::function<void(std::string_view)>;

    explicit LanguageServer(Log log = {});

    // One message body as the client framed it. It is let go once parsed:
    // a document's text is in it, and then in the parsed message.
    void receive(std::string body);

    // The bodies to send, in order, since the last call.
    std::vector<std::string> takeOutgoing();

    // "exit" was received: the server is done, with exitStatus() (0 when
    // "shutdown" came first, 1 otherwise).
    bool exited() const { return exited_; }

    bool shutdownRequested() const { return shutdown_; }

    int exitStatus() const { return shutdown_ ? 0 : 1; }

    PositionEncoding encoding() const { return encoding_; }

    // The warnings published for a document at most, the first found; one
    // more diagnostic says how many are left out. A long score may warn on
    // every line: all of them made a message of hundreds of megabytes on
    // every change, more than an editor can show or a person read.
    static constexpr std::size_t publishedWarnings = 1000;

private:
    using Handler = nlohmann::json (LanguageServer::*)(const nlohmann::json& params);

    // One method the server knows. Requests get the handler's result as
    // their answer; for notifications it is dropped.
    struct Method {
        std::string_view name;
        Handler handle;
    };

    static std::span<const Method> methods();

    void dispatch(const nlohmann::json& message);
    void send(const nlohmann::json& message);
    void respondError(const nlohmann::json& id, int code, std::string_view text);

    nlohmann::json initialize(const nlohmann::json& params);
    nlohmann::json initialized(const nlohmann::json& params);
    nlohmann::json shutdown(const nlohmann::json& params);
    nlohmann::json exit(const nlohmann::json& params);
    nlohmann::json didOpen(const nlohmann::json& params);
    nlohmann::json didChange(const nlohmann::json& params);
    nlohmann::json didClose(const nlohmann::json& params);
    nlohmann::json hover(const nlohmann::json& params);
    nlohmann::json documentSymbol(const nlohmann::json& params);
    nlohmann::json completion(const nlohmann::json& params);
    nlohmann::json definition(const nlohmann::json& params);
    nlohmann::json references(const nlohmann::json& params);
    nlohmann::json foldingRange(const nlohmann::json& params);
    nlohmann::json inlayHint(const nlohmann::json& params);
    nlohmann::json formatting(const nlohmann::json& params);
    nlohmann::json rangeFormatting(const nlohmann::json& params);

    struct Document {
        std::string text;
        std::int64_t version = 0;
        ScoreAnalysis analysis;  // of `text`, made when it last changed
    };

    // Makes `text` the document's, with its analysis, and publishes what was
    // found.
    void keep(const std::string& uri, std::string text, std::int64_t version);

    void publishDiagnostics(const std::string& uri, const Document& document);

    // The open document a request's params name.
    const Document& documentOf(const nlohmann::json& params) const;

    Log log_;
    std::vector<std::string> outgoing_;
    std::map<std::string, Document, std::less<>> documents_;
    PositionEncoding encoding_ = PositionEncoding::Utf16;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exited_ = false;
};

}  // namespace quintora
