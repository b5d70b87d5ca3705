// quintora-lsp-bench: what an editor waits for from the language server on
// the largest score a compilation can be (one that fills the arena): the
// diagnostics published after a change (the message read, compile, map,
// tokens, warnings and the JSON written), with a warning on every line and
// with none, a hover on a note and on a command, and the memory the server
// holds for ten such scores open at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/hover_text.h"
#include "analysis/score_analysis.h"
#include "lsp/language_server.h"
#include "score/compiled_score.h"

namespace quintora {
namespace {

using nlohmann::json;

// Five voices, a new note in each on every chord, one labelled measure a
// line, as many as fit in the arena (10,914). In `fillingText` voice 5 goes
// on with the length of voice 4, so every line warns (W3): the most
// diagnostics too. `quietText` is the same music with voice 5's own length,
// and no warning: the common case.
std::string fillingScore(const char* measure) {
    // 38 bytes before the first frame, 6 per frame, 6 for the terminator.
    const int measures = (static_cast<int>(arenaSize) - 38 - 6) / 6;
    std::string out;
    for (int m = 0; m < measures; ++m) {
        out += measure + std::to_string(m % 100) + "\n";
    }
    return out;
}

const std::string& fillingText() {
    static const std::string text = fillingScore("S 0 V2 S 1 V3 S 2& V4 S 3 V5 4 M");
    return text;
}

const std::string& quietText() {
    static const std::string text = fillingScore("S 0 V2 S 1 V3 S 2& V4 S 3 V5 S 4 M");
    return text;
}

std::string message(const json& body) {
    return body.dump();
}

LanguageServer startedServer() {
    LanguageServer server;
    server.receive(message({{"jsonrpc", "2.0"},
                            {"id", 1},
                            {"method", "initialize"},
                            {"params", {{"capabilities", json::object()}}}}));
    server.receive(message({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", {}}}));
    server.takeOutgoing();
    return server;
}

json openMessage(const std::string& uri, const std::string& text) {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument",
               {{"uri", uri}, {"languageId", "quintora"}, {"version", 1}, {"text", text}}}}}};
}

// A change and the diagnostics it publishes: the whole text sent again, or
// (`typed`) one letter typed over itself in the middle of the score, as an
// editor sends a keystroke (the text stays the same on every pass).
void diagnostics(benchmark::State& state, const std::string& (*score)(), bool typed) {
    const std::string& text = score();
    LanguageServer server = startedServer();
    server.receive(message(openMessage("file:///a.qnt", text)));
    server.takeOutgoing();
    const json middle = {{"line", std::count(text.begin(), text.end(), '\n') / 2},
                         {"character", 0}};
    const json typedLetter = {
        {"range", {{"start", middle}, {"end", {{"line", middle["line"]}, {"character", 1}}}}},
        {"text", "S"}};
    const std::string change =
        message({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didChange"},
                 {"params",
                  {{"textDocument", {{"uri", "file:///a.qnt"}, {"version", 2}}},
                   {"contentChanges", {typed ? typedLetter : json{{"text", text}}}}}}});
    std::size_t published = 0;
    for (auto _ : state) {
        server.receive(change);
        published = server.takeOutgoing().at(0).size();
    }
    state.counters["text bytes"] = static_cast<double>(text.size());
    state.counters["published bytes"] = static_cast<double>(published);
}

// A hover in the middle of the score, on a note and on a command.
void hover(benchmark::State& state, const char* what) {
    const std::string& text = fillingText();
    const ScoreAnalysis analysis = analyzeScore(text);
    const std::size_t middle = text.find('\n', text.size() / 2) + 1;
    const std::size_t offset = middle + (std::string(what) == "note" ? 2 : 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hoverAt(analysis, text, offset));
    }
}

// What ten open scores hold: each text with its analysis (the score map and
// the tokens), counted from the records themselves.
void tenOpenScores(benchmark::State& state) {
    std::vector<ScoreAnalysis> open;
    for (auto _ : state) {
        open.clear();
        for (int i = 0; i < 10; ++i) {
            open.push_back(analyzeScore(fillingText(), LanguageServer::publishedWarnings));
        }
    }
    double bytes = 0;
    double mapBytes = 0;
    double tokenBytes = 0;
    for (const ScoreAnalysis& analysis : open) {
        mapBytes += static_cast<double>(analysis.map->memoryBytes());
        tokenBytes += static_cast<double>(analysis.tokens.capacity() * sizeof(ReadToken));
        bytes += static_cast<double>(fillingText().size() + analysis.map->memoryBytes() +
                                     analysis.tokens.capacity() * sizeof(ReadToken));
        for (const ScoreDiagnostic& found : analysis.diagnostics) {
            bytes += static_cast<double>(sizeof found + found.message.capacity() +
                                         found.hint.capacity());
        }
        bytes += static_cast<double>(analysis.diagnostics.capacity() * sizeof(ScoreDiagnostic));
    }
    state.counters["MB held"] = bytes / 1e6;
    state.counters["MB maps"] = mapBytes / 1e6;
    state.counters["MB tokens"] = tokenBytes / 1e6;
    state.counters["warnings each"] = static_cast<double>(open.front().diagnostics.size());
}

BENCHMARK_CAPTURE(diagnostics, Warnings, fillingText, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diagnostics, NoWarnings, quietText, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diagnostics, WarningsTyped, fillingText, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diagnostics, NoWarningsTyped, quietText, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hover, Note, "note")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hover, Command, "command")->Unit(benchmark::kMicrosecond);
BENCHMARK(tenOpenScores)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintora

BENCHMARK_MAIN();
