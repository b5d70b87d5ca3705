#include "lsp/language_server.h"

#include <array>
#include <new>
#include <nlohmann/json.hpp>

#include "analysis/hover_text.h"
#include "analysis/score_analysis.h"
#include "analysis/score_format.h"
#include "analysis/score_navigation.h"
#include "analysis/score_outline.h"
#include "lsp/json_text.h"

namespace quintora {

using nlohmann::json;

namespace {

// The protocol's error codes.
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
constexpr int internalError = -32603;
constexpr int serverNotInitialized = -32002;

// Nesting past this is refused before parsing: the parser recurses, and
// no message of the protocol comes near it.
constexpr int maxDepth = 200;

// A fault in one request, answered as an error response.
struct RequestError {
    int code;
    std::string message;
};

bool nestsTooDeep(std::string_view body) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

const json& member(const json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) {
        throw RequestError{invalidParams, std::string("missing \"") + name + '"'};
    }
    return object[name];
}

std::string stringMember(const json& object, const char* name) {
    const json& value = member(object, name);
    if (!value.is_string()) {
        throw RequestError{invalidParams, std::string("\"") + name + "\" is no string"};
    }
    return value.get<std::string>();
}

// A line or character: a negative or fractional one counts as 0, a huge one
// as past every end.
std::uint64_t positionNumber(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n < 0 ? 0 : static_cast<std::uint64_t>(n);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return d > 0 && d < 1.8e19 ? static_cast<std::uint64_t>(d) : (d > 0 ? UINT64_MAX : 0);
    }
    throw RequestError{invalidParams, "a position's line and character are numbers"};
}

LspPosition positionOf(const json& value) {
    return {positionNumber(member(value, "line")), positionNumber(member(value, "character"))};
}

json positionJson(LspPosition position) {
    return {{"line", position.line}, {"character", position.character}};
}

json rangeJson(const LineIndex& lines, ByteRange range, PositionEncoding encoding) {
    return {{"start", positionJson(lines.positionOf(range.begin, encoding))},
            {"end", positionJson(lines.positionOf(range.end, encoding))}};
}

const char* encodingName(PositionEncoding encoding) {
    return encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16";
}

}  // namespace

LanguageServer::LanguageServer(Log log) : log_(std::move(log)) {}

std::span<const LanguageServer::Method> LanguageServer::methods() {
    static constexpr std::array<Method, 16> table{{
        {"initialize", &LanguageServer::initialize},
        {"initialized", &LanguageServer::initialized},
        {"shutdown", &LanguageServer::shutdown},
        {"exit", &LanguageServer::exit},
        {"textDocument/didOpen", &LanguageServer::didOpen},
        {"textDocument/didChange", &LanguageServer::didChange},
        {"textDocument/didClose", &LanguageServer::didClose},
        {"textDocument/hover", &LanguageServer::hover},
        {"textDocument/documentSymbol", &LanguageServer::documentSymbol},
        {"textDocument/completion", &LanguageServer::completion},
        {"textDocument/definition", &LanguageServer::definition},
        {"textDocument/references", &LanguageServer::references},
        {"textDocument/foldingRange", &LanguageServer::foldingRange},
        {"textDocument/inlayHint", &LanguageServer::inlayHint},
        {"textDocument/formatting", &LanguageServer::formatting},
        {"textDocument/rangeFormatting", &LanguageServer::rangeFormatting},
    }};
    return table;
}

std::vector<std::string> LanguageServer::takeOutgoing() {
    return std::exchange(outgoing_, {});
}

void LanguageServer::send(const json& message) {
    // Texts from the client may hold bytes that are no UTF-8; they are
    // replaced rather than refused.
    outgoing_.push_back(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void LanguageServer::respondError(const json& id, int code, std::string_view text) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

void LanguageServer::receive(std::string body) {
    if (exited_) {
        return;
    }
    if (nestsTooDeep(body)) {
        respondError(nullptr, parseError, "nested too deeply");
        return;
    }
    const json message = json::parse(body, nullptr, false);
    std::string().swap(body);
    if (message.is_discarded()) {
        if (log_) {
            log_("a message that is no JSON: answered with a parse error");
        }
        respondError(nullptr, parseError, "no JSON");
        return;
    }
    dispatch(message);
}

void LanguageServer::dispatch(const json& message) {
    if (!message.is_object()) {
        // Nothing the server could answer by its id, so the answer has none;
        // a batch (an array) is not taken, as the protocol sends none.
        if (log_) {
            log_("a message that is no JSON object: answered with Invalid Request");
        }
        respondError(nullptr, invalidRequest,
                     message.is_array() ? "a message is one JSON object; batches are not taken"
                                        : "a message is a JSON object");
        return;
    }
    const bool hasId = message.contains("id");
    json id = hasId ? message["id"] : json(nullptr);
    if (hasId && !id.is_string() && !id.is_number_integer()) {
        respondError(nullptr, invalidRequest, "an id is a number or a string");
        return;
    }
    if (!message.contains("method") || !message["method"].is_string()) {
        // A response from the client (to nothing the server asked) is dropped.
        if (hasId && !message.contains("result") && !message.contains("error")) {
            respondError(id, invalidRequest, "no method");
        }
        return;
    }
    const auto& name = message["method"].get_ref<const std::string&>();
    const Method* method = nullptr;
    for (const Method& candidate : methods()) {
        if (candidate.name == name) {
            method = &candidate;
        }
    }
    if (method == nullptr) {
        if (hasId) {
            respondError(id, methodNotFound, "unknown method " + name);
        }
        return;  // notifications the server does not know are ignored
    }
    if (!initialized_ && name != "initialize" && name != "exit") {
        if (hasId) {
            respondError(id, serverNotInitialized, "initialize comes first");
        }
        return;
    }
    if (shutdown_ && name != "exit") {
        if (hasId) {
            respondError(id, invalidRequest, "the server is shutting down");
        }
        return;
    }
    const json none = json::object();
    const json& params = message.contains("params") ? message["params"] : none;
    try {
        json result = (this->*method->handle)(params);
        if (hasId) {
            send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
        }
    } catch (const RequestError& error) {
        if (hasId) {
            respondError(id, error.code, error.message);
        } else if (log_) {
            log_(name + ": " + error.message);
        }
    } catch (const json::exception& error) {
        if (hasId) {
            respondError(id, invalidParams, error.what());
        } else if (log_) {
            log_(name + ": " + error.what());
        }
    } catch (const std::bad_alloc&) {
        if (hasId) {
            respondError(id, internalError, "out of memory");
        } else if (log_) {
            log_(name + ": out of memory");
        }
    }
}

// initialize: the client's capabilities in, the server's out.
json LanguageServer::initialize(const json& params) {
    if (initialized_) {
        throw RequestError{invalidRequest, "initialize was sent twice"};
    }
    initialized_ = true;
    encoding_ = PositionEncoding::Utf16;
    if (params.is_object() && params.contains("capabilities")) {
        const json& capabilities = params["capabilities"];
        if (capabilities.is_object() && capabilities.contains("general") &&
            capabilities["general"].is_object() &&
            capabilities["general"].contains("positionEncodings") &&
            capabilities["general"]["positionEncodings"].is_array()) {
            for (const json& offered : capabilities["general"]["positionEncodings"]) {
                if (offered == "utf-8") {
                    encoding_ = PositionEncoding::Utf8;
                }
            }
        }
    }
    return {
        {"capabilities",
         {
             {"positionEncoding", encodingName(encoding_)},
             // 2: incremental; every change is applied and the whole text
             // analysed again.
             {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
             {"hoverProvider", true},
             {"documentSymbolProvider", true},
             {"completionProvider", {{"triggerCharacters", json::array()}}},
             {"definitionProvider", true},
             {"referencesProvider", true},
             {"foldingRangeProvider", true},
             {"inlayHintProvider", true},
             {"documentFormattingProvider", true},
             {"documentRangeFormattingProvider", true},
         }},
        {"serverInfo", {{"name", "quintora-lsp"}, {"version", QUINTORA_VERSION}}},
    };
}

json LanguageServer::initialized(const json&) {
    return nullptr;
}

json LanguageServer::shutdown(const json&) {
    shutdown_ = true;
    return nullptr;
}

json LanguageServer::exit(const json&) {
    exited_ = true;
    return nullptr;
}

// textDocument/didOpen: {textDocument: {uri, version, text}}
json LanguageServer::didOpen(const json& params) {
    const json& document = member(params, "textDocument");
    const std::string uri = stringMember(document, "uri");
    std::string text = stringMember(document, "text");
    std::int64_t version = 0;
    if (document.contains("version") && document["version"].is_number_integer()) {
        version = document["version"].get<std::int64_t>();
    }
    keep(uri, std::move(text), version);
    return nullptr;
}

namespace {

// One of a change message's changes, read before any is applied: the whole
// text, or a range and what replaces it.
struct ContentChange {
    bool whole = true;
    LspPosition start;
    LspPosition end;
    std::string_view text;
};

ContentChange contentChangeOf(const json& change) {
    if (!change.is_object()) {
        throw RequestError{invalidParams, "no JSON object"};
    }
    const json& text = member(change, "text");
    if (!text.is_string()) {
        throw RequestError{invalidParams, "\"text\" is no string"};
    }
    ContentChange read;
    read.text = text.get_ref<const std::string&>();
    if (change.contains("range")) {
        const json& range = change["range"];
        read.whole = false;
        read.start = positionOf(member(range, "start"));
        read.end = positionOf(member(range, "end"));
    }
    return read;
}

}  // namespace

// textDocument/didChange: {textDocument: {uri, version}, contentChanges: [{range?, text}]}
json LanguageServer::didChange(const json& params) {
    const json& identifier = member(params, "textDocument");
    const std::string uri = stringMember(identifier, "uri");
    const auto found = documents_.find(uri);
    if (found == documents_.end()) {
        throw RequestError{invalidParams, "a change to a document that is not open: " + uri};
    }
    const json& changes = member(params, "contentChanges");
    if (!changes.is_array()) {
        throw RequestError{invalidParams, "\"contentChanges\" is no array"};
    }
    // A message's changes apply all or none: every one is read before the
    // first is applied, and they are applied to a copy of the text.
    std::vector<ContentChange> read;
    read.reserve(changes.size());
    for (const json& change : changes) {
        try {
            read.push_back(contentChangeOf(change));
        } catch (const RequestError& error) {
            throw RequestError{error.code,
                               "change " + std::to_string(read.size() + 1) + ": " + error.message +
                                   "; none of its " + std::to_string(changes.size()) +
                                   " changes was applied, the server keeps the text before them "
                                   "(reopen the document to send it whole)"};
        }
    }
    // The last whole text, if any, replaces everything before it.
    std::size_t base = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        base = read[i].whole ? i : base;
    }
    std::string text =
        !read.empty() && read[base].whole ? std::string(read[base].text) : found->second.text;
    for (std::size_t i = base; i < read.size(); ++i) {
        if (read[i].whole) {
            continue;
        }
        const LineIndex lines(text);
        std::size_t from = lines.offsetOf(read[i].start, encoding_);
        std::size_t to = lines.offsetOf(read[i].end, encoding_);
        if (to < from) {
            std::swap(from, to);
        }
        text.replace(from, to - from, read[i].text);
    }
    std::int64_t version = found->second.version;
    if (identifier.contains("version") && identifier["version"].is_number_integer()) {
        version = identifier["version"].get<std::int64_t>();
    }
    keep(uri, std::move(text), version);
    return nullptr;
}

// textDocument/didClose: {textDocument: {uri}}; its diagnostics are cleared.
json LanguageServer::didClose(const json& params) {
    const std::string uri = stringMember(member(params, "textDocument"), "uri");
    if (documents_.erase(uri) > 0) {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    }
    return nullptr;
}

const LanguageServer::Document& LanguageServer::documentOf(const json& params) const {
    const std::string uri = stringMember(member(params, "textDocument"), "uri");
    const auto found = documents_.find(uri);
    if (found == documents_.end()) {
        throw RequestError{invalidParams, "the document is not open: " + uri};
    }
    return found->second;
}

// textDocument/hover: {textDocument: {uri}, position} -> {contents, range} or null
json LanguageServer::hover(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    const std::size_t offset = lines.offsetOf(positionOf(member(params, "position")), encoding_);
    const std::optional<HoverText> found = hoverAt(document.analysis, document.text, offset);
    if (!found) {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", found->markdown}}},
            {"range", rangeJson(lines, found->range, encoding_)}};
}

namespace {

json symbolJson(const OutlineEntry& entry, const LineIndex& lines, PositionEncoding encoding) {
    json children = json::array();
    for (const OutlineEntry& child : entry.children) {
        children.push_back(symbolJson(child, lines, encoding));
    }
    // The protocol's SymbolKind: 2 Module for a part, 20 Key for a bar label.
    return {{"name", entry.name},
            {"detail", entry.detail},
            {"kind", entry.kind == OutlineKind::Part ? 2 : 20},
            {"range", rangeJson(lines, entry.range, encoding)},
            {"selectionRange", rangeJson(lines, entry.selection, encoding)},
            {"children", children}};
}

}  // namespace

// textDocument/documentSymbol: {textDocument: {uri}} -> DocumentSymbol[]
json LanguageServer::documentSymbol(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    json symbols = json::array();
    for (const OutlineEntry& entry : scoreOutline(document.analysis, document.text)) {
        symbols.push_back(symbolJson(entry, lines, encoding_));
    }
    return symbols;
}

// textDocument/completion: {textDocument, position} -> CompletionItem[]. Each
// item replaces the character just typed, or is written at the place.
json LanguageServer::completion(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    const std::size_t offset = lines.offsetOf(positionOf(member(params, "position")), encoding_);
    // The character just typed, if any, is the one completed: commands and
    // degrees are one character. At a line's start there is none, whatever
    // line break the index counted before it.
    const bool typed =
        lines.positionOf(offset, encoding_).character > 0 && document.text[offset - 1] != ' ';
    const std::size_t begin = typed ? offset - 1 : offset;
    const json range = rangeJson(lines, {begin, offset}, encoding_);
    json items = json::array();
    for (const CompletionOffer& offer : completionsAt(document.analysis, document.text, offset)) {
        // The protocol's CompletionItemKind: 14 Keyword, 12 Value, 15 Snippet.
        const int kind = offer.kind == CompletionKind::Command  ? 14
                         : offer.kind == CompletionKind::Degree ? 12
                                                                : 15;
        json item = {{"label", offer.label},
                     {"kind", kind},
                     {"detail", offer.detail},
                     {"documentation", offer.documentation},
                     {"textEdit", {{"range", range}, {"newText", offer.insert}}}};
        if (offer.kind == CompletionKind::Skeleton) {
            item["insertTextFormat"] = 2;  // a snippet
        }
        items.push_back(std::move(item));
    }
    return items;
}

// textDocument/definition: {textDocument, position} -> Location or null
json LanguageServer::definition(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    const std::size_t offset = lines.offsetOf(positionOf(member(params, "position")), encoding_);
    const std::optional<ByteRange> found = definitionAt(document.analysis, document.text, offset);
    if (!found) {
        return nullptr;
    }
    return {{"uri", stringMember(member(params, "textDocument"), "uri")},
            {"range", rangeJson(lines, *found, encoding_)}};
}

// textDocument/references: {textDocument, position, context: {includeDeclaration}}
json LanguageServer::references(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    const std::size_t offset = lines.offsetOf(positionOf(member(params, "position")), encoding_);
    bool declaration = false;
    if (params.contains("context") && params["context"].is_object() &&
        params["context"].contains("includeDeclaration") &&
        params["context"]["includeDeclaration"].is_boolean()) {
        declaration = params["context"]["includeDeclaration"].get<bool>();
    }
    const std::string uri = stringMember(member(params, "textDocument"), "uri");
    json locations = json::array();
    for (const ByteRange& range :
         referencesAt(document.analysis, document.text, offset, declaration)) {
        locations.push_back({{"uri", uri}, {"range", rangeJson(lines, range, encoding_)}});
    }
    return locations;
}

// textDocument/foldingRange: {textDocument} -> FoldingRange[], one per part
json LanguageServer::foldingRange(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    json folds = json::array();
    for (const ByteRange& fold : partFolds(document.analysis, document.text)) {
        folds.push_back({{"startLine", lines.positionOf(fold.begin, encoding_).line},
                         {"endLine", lines.positionOf(fold.end, encoding_).line},
                         {"kind", "region"}});
    }
    return folds;
}

// textDocument/inlayHint: {textDocument, range} -> InlayHint[]: note names
json LanguageServer::inlayHint(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    std::size_t from = 0;
    std::size_t to = document.text.size();
    if (params.contains("range")) {
        from = lines.offsetOf(positionOf(member(params["range"], "start")), encoding_);
        to = lines.offsetOf(positionOf(member(params["range"], "end")), encoding_);
    }
    json hints = json::array();
    for (const NoteLabel& label : noteLabels(document.analysis, document.text, from, to)) {
        hints.push_back({{"position", positionJson(lines.positionOf(label.at, encoding_))},
                         {"label", label.name},
                         {"paddingLeft", true}});
    }
    return hints;
}

namespace {

json editsJson(const std::vector<TextEdit>& edits, const LineIndex& lines,
               PositionEncoding encoding) {
    json out = json::array();
    for (const TextEdit& edit : edits) {
        out.push_back({{"range", rangeJson(lines, edit.range, encoding)}, {"newText", edit.text}});
    }
    return out;
}

}  // namespace

// textDocument/formatting: {textDocument, options} -> TextEdit[]: the voices
// lined up in columns (score_format.h); none when that would change the
// score. The options' tab size is of no use: a score has no tabs.
json LanguageServer::formatting(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    return editsJson(formatScore(document.text, document.analysis), lines, encoding_);
}

// textDocument/rangeFormatting: {textDocument, range, options} -> TextEdit[]:
// the same for the lines that the range touches, lined up among themselves.
json LanguageServer::rangeFormatting(const json& params) {
    const Document& document = documentOf(params);
    const LineIndex lines(document.text);
    const json& range = member(params, "range");
    std::size_t from = lines.offsetOf(positionOf(member(range, "start")), encoding_);
    std::size_t to = lines.offsetOf(positionOf(member(range, "end")), encoding_);
    if (to < from) {
        std::swap(from, to);
    }
    return editsJson(formatScore(document.text, document.analysis, {from, to}), lines, encoding_);
}

namespace {

void writePosition(JsonText& out, LspPosition position) {
    out.raw("{\"character\":");
    out.number(position.character);
    out.raw(",\"line\":");
    out.number(position.line);
    out.raw("}");
}

}  // namespace

void LanguageServer::keep(const std::string& uri, std::string text, std::int64_t version) {
    // The analysis is made before anything is replaced: should it run out
    // of memory, the document is still the text before and its analysis.
    ScoreAnalysis analysis = analyzeScore(text, publishedWarnings);
    Document& document = documents_[uri];
    document.text = std::move(text);
    document.analysis = std::move(analysis);
    document.version = version;
    publishDiagnostics(uri, document);
}

void LanguageServer::publishDiagnostics(const std::string& uri, const Document& document) {
    const ScoreAnalysis& analysis = document.analysis;
    const LineIndex lines(document.text);
    // Written straight as text: a long score may warn on every line, and a
    // DOM of every field would cost many times the analysis. The bytes are
    // what dump() would make of the DOM (keys in its sorted order).
    JsonText out;
    out.reserve(160 + uri.size() + 320 * analysis.diagnostics.size());
    out.raw("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",");
    out.raw("\"params\":{\"diagnostics\":[");
    // A warning's text is mostly the same as the one before it (a trap
    // repeated on every line): its escaped JSON is made once per run.
    const ScoreDiagnostic* previous = nullptr;
    std::string messageJson;
    bool first = true;
    for (const ScoreDiagnostic& found : analysis.diagnostics) {
        out.raw(first ? "{\"code\":" : ",{\"code\":");
        first = false;
        if (found.severity == Severity::Error) {
            out.number(static_cast<std::int64_t>(found.code));
        } else {
            // "W<code>": a letter and digits, nothing to escape.
            out.raw("\"W");
            out.number(static_cast<std::int64_t>(found.code));
            out.raw("\"");
        }
        if (previous == nullptr || found.message != previous->message ||
            found.hint != previous->hint) {
            std::string message = found.message;
            if (!found.hint.empty()) {
                message += "; ";
                message += found.hint;
            }
            JsonText escaped;
            escaped.key("message");
            escaped.string(message);
            messageJson = escaped.take();
            previous = &found;
        }
        out.raw(",");
        out.raw(messageJson);
        out.raw(",\"range\":{\"end\":");
        writePosition(out, lines.positionOf(found.range.end, encoding_));
        out.raw(",\"start\":");
        writePosition(out, lines.positionOf(found.range.begin, encoding_));
        out.raw("},\"severity\":");
        out.raw(found.severity == Severity::Error ? "1" : "2");
        out.raw(",\"source\":\"quintora\"}");
    }
    if (analysis.warningsLeftOut > 0) {
        out.raw(first ? "{" : ",{");
        out.key("message");
        out.string(std::to_string(analysis.warningsLeftOut) +
                   " more warnings from here on are not listed: only the first " +
                   std::to_string(publishedWarnings) + " are");
        out.raw(",\"range\":{\"end\":");
        writePosition(out, lines.positionOf(analysis.firstLeftOut.end, encoding_));
        out.raw(",\"start\":");
        writePosition(out, lines.positionOf(analysis.firstLeftOut.begin, encoding_));
        out.raw("},\"severity\":2,\"source\":\"quintora\"}");
    }
    out.raw("],");
    out.key("uri");
    out.string(uri);
    out.raw(",");
    out.key("version");
    out.number(document.version);
    out.raw("}}");
    outgoing_.push_back(out.take());
}

}  // namespace quintora
