#include "lsp/language_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/memory_stream.h"
#include "lsp/message_framing.h"
#include "lsp/server_loop.h"

namespace quintora {
namespace {

using nlohmann::json;

// A server with a session begun: initialize (offering `encodings`) and
// initialized.
class Session {
public:
    explicit Session(json encodings = json::array()) {
        json capabilities = json::object();
        if (!encodings.empty()) {
            capabilities["general"]["positionEncodings"] = encodings;
        }
        initializeResult = request("initialize", {{"capabilities", capabilities}});
        notify("initialized", json::object());
    }

    std::vector<json> send(const std::string& body) {
        server.receive(body);
        std::vector<json> out;
        for (const std::string& message : server.takeOutgoing()) {
            out.push_back(json::parse(message));
        }
        return out;
    }

    json request(const std::string& method, const json& params) {
        const std::vector<json> out = send(
            json{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method}, {"params", params}}.dump());
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? json() : out[0];
    }

    std::vector<json> notify(const std::string& method, const json& params) {
        return send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
    }

    // The diagnostics published for one open or change.
    json diagnosticsOf(const std::vector<json>& out) {
        EXPECT_EQ(out.size(), 1u);
        if (out.empty()) {
            return json();
        }
        EXPECT_EQ(out[0]["method"], "textDocument/publishDiagnostics");
        return out[0]["params"]["diagnostics"];
    }

    json open(const std::string& text) {
        return diagnosticsOf(
            notify("textDocument/didOpen",
                   {{"textDocument",
                     {{"uri", uri}, {"languageId", "quintora"}, {"version", 1}, {"text", text}}}}));
    }

    json change(const json& changes, int version = 2) {
        return diagnosticsOf(notify(
            "textDocument/didChange",
            {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}}));
    }

    std::vector<std::string> logged;  // the lines for a person
    LanguageServer server{[this](std::string_view line) { logged.emplace_back(line); }};
    json initializeResult;
    int id = 0;
    const std::string uri = "file:///tmp/song.qnt";
};

json range(int line1, int char1, int line2, int char2) {
    return {{"start", {{"line", line1}, {"character", char1}}},
            {"end", {{"line", line2}, {"character", char2}}}};
}

TEST(LanguageServerTest, InitializeChoosesThePositionEncoding) {
    struct Case {
        json offered;
        const char* chosen;
    };

    const std::vector<Case> cases = {
        {json::array(), "utf-16"},
        {{"utf-16"}, "utf-16"},
        {{"utf-32", "utf-8", "utf-16"}, "utf-8"},
        {{"utf-32"}, "utf-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.dump());
        Session session(c.offered);
        const json& capabilities = session.initializeResult["result"]["capabilities"];
        EXPECT_EQ(capabilities["positionEncoding"], c.chosen);
        EXPECT_EQ(capabilities["textDocumentSync"]["openClose"], true);
        EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);
    }
}

TEST(LanguageServerTest, DiagnosticOnOpenAndOnEveryChange) {
    Session session;
    EXPECT_EQ(session.open("Q 0 2 4 M\nQ 5 2 0 M\n"), json::array());
    // Full text.
    json found = session.change({{{"text", "Q 0 2 4 M\nq 5 2 0 M\n"}}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["code"], 2);
    EXPECT_EQ(found[0]["severity"], 1);
    EXPECT_EQ(found[0]["source"], "quintora");
    EXPECT_EQ(found[0]["range"], range(1, 0, 1, 1));
    EXPECT_NE(found[0]["message"].get<std::string>().find("commands are upper case: Q"),
              std::string::npos);
    // Incremental: the "q" made "Q" again, then a "V6" typed at the end.
    EXPECT_EQ(session.change({{{"range", range(1, 0, 1, 1)}, {"text", "Q"}}}, 3), json::array());
    found = session.change({{{"range", range(1, 9, 1, 9)}, {"text", " V6"}}}, 4);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["code"], 3);
    EXPECT_EQ(found[0]["range"], range(1, 11, 1, 12));
    // The close clears them.
    const std::vector<json> closed =
        session.notify("textDocument/didClose", {{"textDocument", {{"uri", session.uri}}}});
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["params"]["diagnostics"], json::array());
}

// A change message whose later change is malformed, after earlier ones that
// are not: none of them is applied, and every answer is still of the text
// kept and its analysis.
TEST(LanguageServerTest, AChangeMessageAppliesAllItsChangesOrNone) {
    const std::string text = "P01 Q 0 2 M1\nQ 4 5 M2\nP02 Q 0 M\nQ 2 M\n";
    const json start = {{"line", 0}, {"character", 0}};
    const json whole = {{"text", "Q 0"}};
    const std::vector<json> malformed = {
        {{"range", {{"start", start}}}, {"text", "x"}},
        {{"range", {{"end", start}}}, {"text", "x"}},
        {{"range", {{"start", start}, {"end", {{"line", "one"}, {"character", 0}}}}},
         {"text", "x"}},
        {{"range", 3}, {"text", "x"}},
        {{"range", range(0, 0, 0, 1)}},
        {{"range", range(0, 0, 0, 1)}, {"text", 5}},
        7,
    };
    for (const json& bad : malformed) {
        SCOPED_TRACE(bad.dump());
        Session session;
        session.open(text);
        const json document = {{"uri", session.uri}};
        const auto answers = [&] {
            return json::array({session.request("textDocument/documentSymbol",
                                                {{"textDocument", document}})["result"],
                                session.request("textDocument/foldingRange",
                                                {{"textDocument", document}})["result"],
                                session.request("textDocument/inlayHint",
                                                {{"textDocument", document}})["result"]});
        };
        const json before = answers();
        for (const json& first : {whole, json{{"range", range(0, 0, 9, 0)}, {"text", "Q 0"}}}) {
            const std::vector<json> out = session.notify(
                "textDocument/didChange", {{"textDocument", {{"uri", session.uri}, {"version", 2}}},
                                           {"contentChanges", {first, bad}}});
            EXPECT_TRUE(out.empty());  // nothing changed, nothing to publish
            ASSERT_FALSE(session.logged.empty());
            EXPECT_NE(session.logged.back().find("none of its 2 changes was applied"),
                      std::string::npos)
                << session.logged.back();
            EXPECT_EQ(answers(), before);
        }
        // The text kept is the one before: a change to its second line lands
        // there.
        const json found = session.change({{{"range", range(1, 0, 1, 1)}, {"text", "q"}}}, 3);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]["range"], range(1, 0, 1, 1));
    }
}

TEST(LanguageServerTest, PositionsCountTheEncodingChosen) {
    // "Ã©" is two bytes and one UTF-16 unit, "ð" four bytes and two units.
    const std::string text = "/ \xC3\xA9 \xF0\x9D\x84\x9E\nQ 0 / \xF0\x9D\x84\x9Ex";

    struct Case {
        json offered;
        int eAcuteEnd;  // where the fault on "Ã©" ends
        int clefEnd;    // the end of "ð" on line 1
    };

    for (const Case& c : {Case{json::array(), 3, 8}, Case{{"utf-8"}, 4, 10}}) {
        SCOPED_TRACE(c.offered.dump());
        Session session(c.offered);
        EXPECT_EQ(session.open(text), json::array());
        // The "/" of line 0 made a space: its letters are read as notes.
        json found = session.change({{{"range", range(0, 0, 0, 1)}, {"text", " "}}});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]["range"], range(0, 2, 0, c.eAcuteEnd));
        EXPECT_EQ(session.change({{{"range", range(0, 0, 0, 1)}, {"text", "/"}}}, 3),
                  json::array());
        // Line 1 up to the end of its four-byte letter removed: the "x" is
        // left, a fault at the line's start. A count off by a unit would
        // leave part of the letter, or take the "x" too.
        found = session.change({{{"range", range(1, 0, 1, c.clefEnd)}, {"text", ""}}}, 4);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]["range"], range(1, 0, 1, 1));
        EXPECT_EQ(found[0]["message"].get<std::string>().find("ASCII"), std::string::npos);
    }
}

TEST(LanguageServerTest, BadInputIsAnsweredAndTheServerGoesOn) {
    Session session;

    struct Case {
        std::string body;
        int code;  // 0: no answer
    };

    const std::vector<Case> cases = {
        {"{", -32700},
        {"", -32700},
        {std::string(1000, '['), -32700},
        // JSON that is no object: no request the server could answer by its
        // id, so Invalid Request with the id null. A batch is not taken.
        {"[1,2]", -32600},
        {R"([{"jsonrpc":"2.0","id":1,"method":"shutdown"}])", -32600},
        {"[]", -32600},
        {"42", -32600},
        {"\"text\"", -32600},
        {"null", -32600},
        {"true", -32600},
        {R"({"jsonrpc":"2.0","id":7})", -32600},
        {R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", -32600},
        {R"({"jsonrpc":"2.0","id":8,"method":"textDocument/rename","params":{}})", -32601},
        {R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":1}})", 0},
        {R"({"jsonrpc":"2.0","method":"workspace/unknown"})", 0},
        {R"({"jsonrpc":"2.0","id":9,"result":null})", 0},
        {R"({"jsonrpc":"2.0","id":10,"method":"initialize","params":{}})", -32600},
        {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":3}})", 0},
        {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":)"
         R"({"uri":"file:///none"},"contentChanges":[]}})",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        const std::vector<json> out = session.send(c.body);
        if (c.code == 0) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0]["error"]["code"], c.code);
            EXPECT_TRUE(out[0].contains("id"));
            if (c.body.empty() || c.body[0] != '{') {
                EXPECT_TRUE(out[0]["id"].is_null());  // no id could be read
            }
        }
    }
    // Positions past the end of the text, and negative ones, land at an end.
    EXPECT_EQ(session.open("Q 0"), json::array());
    const json found = session.change({{{"range", range(-4, -1, 99, 99)}, {"text", "Q 0 V0"}}}, 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["range"], range(0, 5, 0, 6));
    EXPECT_FALSE(session.server.exited());
}

TEST(LanguageServerTest, RequestsBeforeInitializeAndAfterShutdown) {
    LanguageServer server;
    server.receive(R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})");
    std::vector<std::string> out = server.takeOutgoing();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(json::parse(out[0])["error"]["code"], -32002);
    server.receive(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})");
    server.receive(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})");
    server.receive(R"({"jsonrpc":"2.0","id":4,"method":"shutdown"})");
    out = server.takeOutgoing();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(json::parse(out[1])["result"], nullptr);
    EXPECT_EQ(json::parse(out[2])["error"]["code"], -32600);
    EXPECT_FALSE(server.exited());
    server.receive(R"({"jsonrpc":"2.0","method":"exit"})");
    EXPECT_TRUE(server.exited());
    EXPECT_EQ(server.exitStatus(), 0);
}

TEST(LanguageServerTest, HoverAndDocumentSymbolsInTheEncodingChosen) {
    // A bar label of one letter of four bytes (two UTF-16 units), then a note
    // on the same line: their places count the letter as the client does.
    const std::string text = "Q 0 M\xF0\x9D\x84\x9E 2&\n";
    for (const auto& [offered, noteAt] :
         std::vector<std::pair<json, int>>{{json::array(), 8}, {{"utf-8"}, 10}}) {
        SCOPED_TRACE(offered.dump());
        Session session(offered);
        EXPECT_EQ(session.open(text), json::array());
        json hover = session.request("textDocument/hover",
                                     {{"textDocument", {{"uri", session.uri}}},
                                      {"position", {{"line", 0}, {"character", noteAt + 1}}}});
        EXPECT_EQ(hover["result"]["contents"]["kind"], "markdown");
        EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find("E\u266D4"),
                  std::string::npos);
        EXPECT_EQ(hover["result"]["range"], range(0, noteAt, 0, noteAt + 2));
        // Nothing to say between tokens.
        hover =
            session.request("textDocument/hover", {{"textDocument", {{"uri", session.uri}}},
                                                   {"position", {{"line", 0}, {"character", 3}}}});
        EXPECT_TRUE(hover["result"].is_null());
        const json symbols = session.request("textDocument/documentSymbol",
                                             {{"textDocument", {{"uri", session.uri}}}})["result"];
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0]["name"], "part 1");
        EXPECT_EQ(symbols[0]["kind"], 2);
        ASSERT_EQ(symbols[0]["children"].size(), 1u);
        EXPECT_EQ(symbols[0]["children"][0]["name"], "M\xF0\x9D\x84\x9E");
        EXPECT_EQ(symbols[0]["children"][0]["range"], range(0, 5, 0, noteAt - 1));
    }
    // A document not open: an error, not a crash.
    Session session;
    const json answer =
        session.request("textDocument/hover", {{"textDocument", {{"uri", "file:///none"}}},
                                               {"position", {{"line", 0}, {"character", 0}}}});
    EXPECT_EQ(answer["error"]["code"], -32602);
    const json& capabilities = session.initializeResult["result"]["capabilities"];
    EXPECT_EQ(capabilities["hoverProvider"], true);
    EXPECT_EQ(capabilities["documentSymbolProvider"], true);
}

// Hover on a command, a warning with its code, completion, definition and
// references between "P" and "R", folding by part and note names.
TEST(LanguageServerTest, TheEditorsHelpers) {
    Session session;
    const json& capabilities = session.initializeResult["result"]["capabilities"];
    for (const char* provider : {"completionProvider", "definitionProvider", "referencesProvider",
                                 "foldingRangeProvider", "inlayHintProvider"}) {
        EXPECT_TRUE(capabilities.contains(provider)) << provider;
    }
    const json diagnostics = session.open("P01 =A0 Q 0 K1# M\nQ 3 V2 1 M\nR01 2\n");
    const json document = {{"uri", session.uri}};
    const auto at = [&](int line, int character) {
        return json{{"textDocument", document},
                    {"position", {{"line", line}, {"character", character}}}};
    };
    // W7 (the key before notes in its measure) is not there: K1# stands before M.
    std::vector<std::string> codes;
    for (const json& found : diagnostics) {
        EXPECT_EQ(found["severity"], 2);
        codes.push_back(found["code"].get<std::string>());
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"W3", "W5"}));
    EXPECT_EQ(diagnostics[1]["range"], range(2, 4, 2, 5));

    const json hover = session.request("textDocument/hover", at(0, 5))["result"];
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("**=A0**: tempo A0"),
              std::string::npos);
    EXPECT_EQ(hover["range"], range(0, 4, 0, 7));

    const json completion = session.request("textDocument/completion", at(1, 2))["result"];
    bool skeleton = false;
    bool fSharp = false;
    for (const json& item : completion) {
        skeleton |= item["label"] == "measure of five voices" && item["insertTextFormat"] == 2;
        fSharp |= item["label"] == "3" && item["detail"] == "F\u266F4";
    }
    EXPECT_TRUE(skeleton);
    EXPECT_TRUE(fSharp);  // in G major, after K1#

    const json definition = session.request("textDocument/definition", at(2, 1))["result"];
    EXPECT_EQ(definition["uri"], session.uri);
    EXPECT_EQ(definition["range"], range(0, 0, 0, 3));
    json params = at(0, 1);
    params["context"] = {{"includeDeclaration", true}};
    const json references = session.request("textDocument/references", params)["result"];
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[1]["range"], range(2, 0, 2, 3));

    const json folds =
        session.request("textDocument/foldingRange", {{"textDocument", document}})["result"];
    ASSERT_GE(folds.size(), 1u);
    EXPECT_EQ(folds[0]["startLine"], 0);
    EXPECT_EQ(folds[0]["endLine"], 1);

    const json hints =
        session.request("textDocument/inlayHint",
                        {{"textDocument", document}, {"range", range(1, 0, 2, 0)}})["result"];
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0]["label"], "F\u266F4");  // spelled as G major (K1#) spells it
    EXPECT_EQ(hints[0]["position"], (json{{"line", 1}, {"character", 3}}));
}

// A completion replaces the character just typed, or is written at the
// place: at a line's start there is none to replace, whatever ends the line
// before.
TEST(LanguageServerTest, CompletionKeepsTheLineBreakBeforeIt) {
    struct Case {
        const char* text;
        int character;  // on line 1
        json range;     // of every item's edit
    };

    const std::vector<Case> cases = {
        {"Q 0 2\nQ 4", 0, range(1, 0, 1, 0)},   {"Q 0 2\r\nQ 4", 0, range(1, 0, 1, 0)},
        {"Q 0 2\rQ 4", 0, range(1, 0, 1, 0)},   {"Q 0 2\rQ 4", 1, range(1, 0, 1, 1)},
        {"Q 0 2\r\rQ 4", 0, range(1, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json(c.text).dump() + " at 1:" + std::to_string(c.character));
        Session session;
        session.open(c.text);
        const json items =
            session.request("textDocument/completion",
                            {{"textDocument", {{"uri", session.uri}}},
                             {"position", {{"line", 1}, {"character", c.character}}}})["result"];
        ASSERT_FALSE(items.empty());
        for (const json& item : items) {
            EXPECT_EQ(item["textEdit"]["range"], c.range) << item["label"];
        }
    }
}

TEST(LanguageServerTest, FormattingLinesUpTheVoicesInTheEncodingChosen) {
    // "\xC3\xA9" in the bar label is two bytes and one UTF-16 unit.
    const std::string text = "M\xC3\xA9 Q 0 V2 Q 1 M\nQ 0 2 4 5 V2 Q 1 M\n";
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "utf-16");
        Session session(utf8 ? json{"utf-8"} : json::array());
        const json& capabilities = session.initializeResult["result"]["capabilities"];
        EXPECT_EQ(capabilities["documentFormattingProvider"], true);
        EXPECT_EQ(capabilities["documentRangeFormattingProvider"], true);
        session.open(text);
        const json document = {{"uri", session.uri}};
        const json options = {{"tabSize", 4}, {"insertSpaces", true}};
        const int at = utf8 ? 7 : 6;
        EXPECT_EQ(session.request("textDocument/formatting",
                                  {{"textDocument", document}, {"options", options}})["result"],
                  (json{{{"range", range(0, at, 0, at + 1)}, {"newText", std::string(4, ' ')}}}));
        // A range of one line has nothing to line up with.
        EXPECT_EQ(session.request("textDocument/rangeFormatting",
                                  {{"textDocument", document},
                                   {"options", options},
                                   {"range", range(1, 0, 1, 3)}})["result"],
                  json::array());
    }
    Session session;
    session.open("Q 0 V2 Q 1 M\nQ 0 2 V2 Q 1 V6 M\n");  // a fault: left alone
    EXPECT_EQ(session.request("textDocument/formatting", {{"textDocument", {{"uri", session.uri}}},
                                                          {"options", json::object()}})["result"],
              json::array());
}

// The diagnostics are written as text, not through the JSON library's DOM:
// the bytes must be the very ones its dump() makes of what they say.
TEST(LanguageServerTest, PublishedDiagnosticsAreTheJsonLibrarysOwnBytes) {
    const std::vector<std::string> texts = {
        "Q 0 2 4 M\n",    "Q 0 V2 1 M4/comment\nK2# Q 1 M\n=A1 Q 0 M\n",
        "Q 0 \xC3\xA9 1", "Q 0 \xFF\xFE q",
        "Q 0\t1",         "/ \xF0\x9D\x84\x9E\r\nQ 0 V2 1 M\r\nQ 0 V6",
    };
    for (const std::string& uri :
         {std::string("file:///a.qnt"), std::string("file:///\"odd\\ \xC3\xA9\x01.qnt")}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            LanguageServer server;
            server.receive(json{
                {"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}
                               .dump());
            server.takeOutgoing();
            server.receive(
                json{{"jsonrpc", "2.0"},
                     {"method", "textDocument/didOpen"},
                     {"params", {{"textDocument", {{"uri", uri}, {"version", 7}, {"text", text}}}}}}
                    .dump(-1, ' ', false, json::error_handler_t::replace));
            const std::vector<std::string> out = server.takeOutgoing();
            ASSERT_EQ(out.size(), 1u);
            const json parsed = json::parse(out[0]);
            EXPECT_EQ(out[0], parsed.dump());
            EXPECT_EQ(parsed["params"]["version"], 7);
        }
    }
}

// A score that warns on every line: the first warnings are published, and
// one diagnostic more at the first left out says how many follow.
TEST(LanguageServerTest, PublishesTheFirstWarningsAndHowManyMore) {
    const std::size_t most = LanguageServer::publishedWarnings;
    for (const std::size_t lines : {most, most + 1, most + 5}) {
        SCOPED_TRACE(lines);
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) {
            text += "=A1\n";  // an odd tempo
        }
        Session session;
        session.server.receive(
            json{{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", session.uri}, {"text", text}}}}}}
                .dump());
        const std::vector<std::string> out = session.server.takeOutgoing();
        ASSERT_EQ(out.size(), 1u);
        const json message = json::parse(out[0]);
        EXPECT_EQ(out[0], message.dump());  // the JSON library's own bytes
        const json& found = message["params"]["diagnostics"];
        ASSERT_EQ(found.size(), std::min(lines, most + 1));
        for (std::size_t i = 0; i < std::min(lines, most); ++i) {
            EXPECT_EQ(found[i]["code"], "W11");
        }
        if (lines > most) {
            const json& more = found[most];
            EXPECT_FALSE(more.contains("code"));
            EXPECT_EQ(more["severity"], 2);
            EXPECT_EQ(more["message"], std::to_string(lines - most) +
                                           " more warnings from here on are not listed: only the "
                                           "first 1000 are");
            EXPECT_EQ(more["range"], range(static_cast<int>(most), 0, static_cast<int>(most), 3));
        }
    }
}

class VectorSink final : public ByteSink {
public:
    bool write(std::string_view bytes) override {
        written += bytes;
        return open;
    }

    std::string written;
    bool open = true;
};

// The exit status by how the session ends.
TEST(LanguageServerTest, ExitStatusOfTheLoop) {
    const std::string initialize =
        frameMessage(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    const std::string shutdown = frameMessage(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
    const std::string exit = frameMessage(R"({"jsonrpc":"2.0","method":"exit"})");

    struct Case {
        std::string input;
        int status;
    };

    const std::vector<Case> cases = {
        {initialize + shutdown + exit, 0},
        {initialize + exit, 1},
        {exit, 1},
        {initialize + shutdown, 0},  // the client went away after shutdown
        {initialize, 1},             // ... or before it
        {"", 1},
        {initialize + "Content-Length: 99\r\n\r\n{", 1},
        {initialize + shutdown + exit + initialize, 0},  // nothing read after exit
        // A bad frame before "shutdown" costs that frame alone.
        {initialize + "Content-Lenght: 9000\r\n\r\n" + std::string(9000, ' ') + shutdown + exit, 0},
        {initialize + "Content-Length: 2\r\nContent-Length: 40\r\n\r\n{}" + shutdown + exit, 0},
        {initialize + "Content-Length: 40\r\n\r\n{}" + shutdown + exit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 200));
        LanguageServer server;
        MemorySource input(c.input, 5);
        VectorSink output;
        EXPECT_EQ(runLanguageServer(server, input, output, {}), c.status);
    }
    // An output that is gone ends the loop.
    LanguageServer server;
    MemorySource input(initialize + shutdown + exit);
    VectorSink output;
    output.open = false;
    EXPECT_EQ(runLanguageServer(server, input, output, {}), 1);
}

TEST(LanguageServerTest, ATenMegabyteDocument) {
    Session session;
    std::string text = "/ " + std::string(10 << 20, 'x') + "\nQ 0 2 4 V6\n";
    const json found = session.open(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["range"], range(1, 9, 1, 10));
}

}  // namespace
}  // namespace quintora
