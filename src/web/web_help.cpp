// The editor's help for the browser page, from the analysis the language
// server presents (quintora_analysis): the diagnostics of a text (errors and
// warnings with code, message, hint and byte range), the hover text at a
// byte, the completion offers at a place and the notes' names. The texts are
// the language server's, word for word; only the records are the page's.
//
// Every call takes the whole text, and the last text's analysis is kept: a
// hover or a completion on the text just analysed compiles nothing again
// (and an engine started afresh, after a long sound let the last one go,
// simply analyses once more).
//
// As in web_engine.cpp, each record is a run of 32-bit words whose fields are
// listed once, below; quintoraHelpLayout() gives quintora.js their places.
// A text field is a pointer to UTF-8 ending in a zero byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/hover_text.h"
#include "analysis/score_analysis.h"
#include "analysis/score_navigation.h"
#include "record_layout.h"

namespace quintora {

namespace {

// severity: 0 an error, 1 a warning; code: the error's number, or the
// warning's (shown as "W<code>"); begin, end: bytes of the editor's text.
#define QUINTORA_HELP_DIAGNOSTIC(X) \
    X(std::int32_t, severity)       \
    X(std::int32_t, code)           \
    X(std::uint32_t, begin)         \
    X(std::uint32_t, end)           \
    X(const char*, message)         \
    X(const char*, hint)

// found: 1 when there is something to tell at the byte.
#define QUINTORA_HELP_HOVER(X) \
    X(std::int32_t, found)     \
    X(std::uint32_t, begin)    \
    X(std::uint32_t, end)      \
    X(const char*, markdown)

// kind: 0 a command, 1 a degree, 2 the measure of five voices (its insert a
// snippet with $1..$5).
#define QUINTORA_HELP_OFFER(X)    \
    X(std::int32_t, kind)         \
    X(const char*, label)         \
    X(const char*, detail)        \
    X(const char*, documentation) \
    X(const char*, insert)

// A note's name, behind its token (at: the token's end).
#define QUINTORA_HELP_LABEL(X) \
    X(std::uint32_t, at)       \
    X(const char*, name)

#define QUINTORA_HELP_LIST(X) \
    X(const void*, items)     \
    X(std::uint32_t, count)

#define QUINTORA_HELP_FIELD(type, name) type name{};

struct HelpDiagnostic {
    QUINTORA_HELP_DIAGNOSTIC(QUINTORA_HELP_FIELD)
};

struct HelpHover {
    QUINTORA_HELP_HOVER(QUINTORA_HELP_FIELD)
};

struct HelpOffer {
    QUINTORA_HELP_OFFER(QUINTORA_HELP_FIELD)
};

struct HelpLabel {
    QUINTORA_HELP_LABEL(QUINTORA_HELP_FIELD)
};

struct HelpList {
    QUINTORA_HELP_LIST(QUINTORA_HELP_FIELD)
};

// Every field one 32-bit word (pointers included, in 32-bit WebAssembly).
#define QUINTORA_HELP_COUNT(type, name) +1
static_assert(sizeof(HelpDiagnostic) == 4 * (0 QUINTORA_HELP_DIAGNOSTIC(QUINTORA_HELP_COUNT)));
static_assert(sizeof(HelpHover) == 4 * (0 QUINTORA_HELP_HOVER(QUINTORA_HELP_COUNT)));
static_assert(sizeof(HelpOffer) == 4 * (0 QUINTORA_HELP_OFFER(QUINTORA_HELP_COUNT)));
static_assert(sizeof(HelpLabel) == 4 * (0 QUINTORA_HELP_LABEL(QUINTORA_HELP_COUNT)));
static_assert(sizeof(HelpList) == 4 * (0 QUINTORA_HELP_LIST(QUINTORA_HELP_COUNT)));

// The layout as JSON (see record_layout.h), then the severities and the
// kinds of offer.
std::string layoutJson() {
    RecordLayout layout;
#define QUINTORA_HELP_JSON_DIAGNOSTIC(type, name) \
    QUINTORA_LAYOUT_FIELD(layout, HelpDiagnostic, type, name)
#define QUINTORA_HELP_JSON_HOVER(type, name) QUINTORA_LAYOUT_FIELD(layout, HelpHover, type, name)
#define QUINTORA_HELP_JSON_OFFER(type, name) QUINTORA_LAYOUT_FIELD(layout, HelpOffer, type, name)
#define QUINTORA_HELP_JSON_LABEL(type, name) QUINTORA_LAYOUT_FIELD(layout, HelpLabel, type, name)
#define QUINTORA_HELP_JSON_LIST(type, name) QUINTORA_LAYOUT_FIELD(layout, HelpList, type, name)
    layout.record("diagnostic", sizeof(HelpDiagnostic),
                  [&] { QUINTORA_HELP_DIAGNOSTIC(QUINTORA_HELP_JSON_DIAGNOSTIC) });
    layout.record("hover", sizeof(HelpHover),
                  [&] { QUINTORA_HELP_HOVER(QUINTORA_HELP_JSON_HOVER) });
    layout.record("offer", sizeof(HelpOffer),
                  [&] { QUINTORA_HELP_OFFER(QUINTORA_HELP_JSON_OFFER) });
    layout.record("label", sizeof(HelpLabel),
                  [&] { QUINTORA_HELP_LABEL(QUINTORA_HELP_JSON_LABEL) });
    layout.record("list", sizeof(HelpList), [&] { QUINTORA_HELP_LIST(QUINTORA_HELP_JSON_LIST) });
    std::string& json = layout.json();
    const auto number = [](auto value) { return std::to_string(static_cast<int>(value)); };
    json += "\"severity\":{\"error\":" + number(Severity::Error) +
            ",\"warning\":" + number(Severity::Warning) + "},";
    json += "\"kind\":{\"command\":" + number(CompletionKind::Command) +
            ",\"degree\":" + number(CompletionKind::Degree) +
            ",\"skeleton\":" + number(CompletionKind::Skeleton) + "}}";
    return json;
}

// The last text and its analysis, and what the last call handed out (valid
// until the next call).
struct HelpStore {
    bool analysed = false;
    std::string text;
    ScoreAnalysis analysis;
    std::vector<HelpDiagnostic> diagnostics;
    HelpList list;
    HelpHover hover;
    std::string hoverText;
    std::vector<CompletionOffer> offers;
    std::vector<HelpOffer> offerRecords;
    std::vector<NoteLabel> labels;
    std::vector<HelpLabel> labelRecords;
};

HelpStore help;

std::uint32_t word(std::size_t value) {
    return static_cast<std::uint32_t>(value);
}

// The analysis of the text at `bytes`, made again only when it changed.
const ScoreAnalysis& analysisOf(const std::uint8_t* bytes, std::uint32_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (!help.analysed || help.text != text) {
        help.analysed = false;
        help.text.assign(text);
        help.analysis = analyzeScore(help.text);
        help.analysed = true;
    }
    return help.analysis;
}

const HelpList* listOf(const void* items, std::size_t count) {
    help.list.items = items;
    help.list.count = word(count);
    return &help.list;
}

}  // namespace

}  // namespace quintora

extern "C" {

// The errors and warnings of the `size` bytes of a score's text at `bytes`,
// as the language server publishes them: a list of diagnostic records.
const quintora::HelpList* quintoraAnalyze(const std::uint8_t* bytes, std::uint32_t size) {
    using namespace quintora;
    const ScoreAnalysis& analysis = analysisOf(bytes, size);
    help.diagnostics.clear();
    for (const ScoreDiagnostic& found : analysis.diagnostics) {
        HelpDiagnostic record;
        record.severity = static_cast<std::int32_t>(found.severity);
        record.code = found.code;
        record.begin = word(found.range.begin);
        record.end = word(found.range.end);
        record.message = found.message.c_str();
        record.hint = found.hint.c_str();
        help.diagnostics.push_back(record);
    }
    return listOf(help.diagnostics.data(), help.diagnostics.size());
}

// What the language server's hover says at byte `offset` of the text.
const quintora::HelpHover* quintoraHover(const std::uint8_t* bytes, std::uint32_t size,
                                         std::uint32_t offset) {
    using namespace quintora;
    const ScoreAnalysis& analysis = analysisOf(bytes, size);
    const std::optional<HoverText> found = hoverAt(analysis, help.text, offset);
    help.hover = HelpHover{};
    help.hoverText.clear();
    if (found) {
        help.hoverText = found->markdown;
        help.hover.found = 1;
        help.hover.begin = word(found->range.begin);
        help.hover.end = word(found->range.end);
    }
    help.hover.markdown = help.hoverText.c_str();
    return &help.hover;
}

// What the language server offers to write at byte `offset`: a list of
// offer records.
const quintora::HelpList* quintoraComplete(const std::uint8_t* bytes, std::uint32_t size,
                                           std::uint32_t offset) {
    using namespace quintora;
    const ScoreAnalysis& analysis = analysisOf(bytes, size);
    help.offers = completionsAt(analysis, help.text, offset);
    help.offerRecords.clear();
    for (const CompletionOffer& offer : help.offers) {
        HelpOffer record;
        record.kind = static_cast<std::int32_t>(offer.kind);
        record.label = offer.label.c_str();
        record.detail = offer.detail.c_str();
        record.documentation = offer.documentation.c_str();
        record.insert = offer.insert.c_str();
        help.offerRecords.push_back(record);
    }
    return listOf(help.offerRecords.data(), help.offerRecords.size());
}

// The notes' names (the language server's inlay hints) within bytes
// [from, to) of the text: a list of label records.
const quintora::HelpList* quintoraNoteLabels(const std::uint8_t* bytes, std::uint32_t size,
                                             std::uint32_t from, std::uint32_t to) {
    using namespace quintora;
    const ScoreAnalysis& analysis = analysisOf(bytes, size);
    help.labels = noteLabels(analysis, help.text, from, to);
    help.labelRecords.clear();
    for (const NoteLabel& label : help.labels) {
        help.labelRecords.push_back({word(label.at), label.name.c_str()});
    }
    return listOf(help.labelRecords.data(), help.labelRecords.size());
}

// Where each field of the help's records lies, as JSON (see layoutJson);
// valid for the engine's lifetime.
const char* quintoraHelpLayout() {
    static const std::string layout = quintora::layoutJson();
    return layout.c_str();
}

}  // extern "C"
