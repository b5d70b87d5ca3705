#include "analysis/score_format.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "analysis/text_conversion.h"
#include "compiler/compile_error.h"
#include "compiler/compile_score.h"

namespace quintora {

// What takes part. A line is a row when it writes at least two columns of
// one measure on its own: its tokens (as the compiler read them) begin and
// end on it, nothing but spaces lies between them, and it is split at every
// "V" and at a bar line that ends it into columns whose voices rise from
// left to right (the first column is voice 1's, or that of a "V" at the
// start; the bar line comes last). A trailing comment is one more column.
// Consecutive rows are a block and are lined up together; a line with only
// a comment leaves the block going, any other line ends it, and so does a
// row with a part boundary ("P" or "R"), which starts the next one.
//
// How far. A column starts where the widest row of the block needs it: the
// end of its column before, lined up, plus the spaces the row had written
// there (so a space that ends a bar label stays). So spaces are only
// ever added, a block already lined up stays as it is, and formatting
// twice changes nothing the second time. The indentation before the first
// column stays each row's own.
//
// Why the check after. In this language a space can mean something (it ends
// a bar label; a command at a line's end reads its argument from the next
// line), so the edits are kept only when the changed text compiles to
// exactly the same score as the one written.

namespace {

// Columns are keyed by what they hold: the voices 1 to 5, then the bar
// line, then the comment.
constexpr int barColumn = 6;
constexpr int commentColumn = 7;
constexpr int columnKeys = 8;

// One column of a row, in the converted text.
struct Column {
    int key = 0;
    std::size_t from = 0;  // its first byte
    std::size_t to = 0;    // behind its last
    std::size_t gap = 0;   // the spaces written before it (none for the first)
};

struct Row {
    std::size_t lineStart = 0;
    std::vector<Column> columns;
};

// Display columns of converted bytes [from, to): one per UTF-8 letter.
std::size_t widthOf(std::span<const std::uint8_t> text, std::size_t from, std::size_t to) {
    std::size_t width = 0;
    for (std::size_t at = from; at < to; ++at) {
        width += (text[at] & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

// A note or rest token: a degree, a sign or "$" (no command is written
// with these).
bool isNoteStart(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'G') || c == '+' || c == '-' || c == '$';
}

bool onlySpaces(std::span<const std::uint8_t> text, std::size_t from, std::size_t to) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t c) { return c == ' '; });
}

// The row that the line [start, end) writes, if it is one; `tokens` are the
// tokens that begin on it. `isBoundary` is set for a row with "P" or "R".
// A line of settings alone ("YA V2 YC V3 YB") has no notes to line up.
std::optional<Row> rowOf(std::span<const std::uint8_t> text, std::size_t start, std::size_t end,
                         std::span<const ReadToken> tokens, bool& isBoundary) {
    if (tokens.empty()) {
        return std::nullopt;
    }
    Row row;
    row.lineStart = start;
    isBoundary = false;
    bool hasNote = false;
    std::size_t previousTo = start;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ReadToken& token = tokens[i];
        if (token.text.to > end || !onlySpaces(text, previousTo, token.text.from)) {
            return std::nullopt;  // across a line break, or a byte that is no token
        }
        isBoundary = isBoundary || token.first == 'P' || token.first == 'R';
        hasNote = hasNote || isNoteStart(token.first);
        const bool last = i + 1 == tokens.size();
        int key = 0;
        if (token.first == 'V') {
            key = token.voice + 1;
        } else if (token.first == 'M' && last && i > 0) {
            key = barColumn;
        } else if (i == 0) {
            key = 1;
        }
        if (key != 0) {
            if (!row.columns.empty() && key <= row.columns.back().key) {
                return std::nullopt;  // the voices do not rise
            }
            row.columns.push_back(
                {key, token.text.from, token.text.to, i == 0 ? 0 : token.text.from - previousTo});
        }
        row.columns.back().to = token.text.to;
        previousTo = token.text.to;
    }
    std::size_t after = previousTo;
    while (after < end && text[after] == ' ') {
        ++after;
    }
    if (after < end) {
        if (text[after] != '/') {
            return std::nullopt;
        }
        row.columns.push_back({commentColumn, after, end, after - previousTo});
    }
    if (!hasNote || row.columns.size() < 2 ||
        (row.columns.size() == 2 && row.columns.back().key == commentColumn)) {
        return std::nullopt;  // one column of music: nothing to line up
    }
    return row;
}

// The gaps of one block, lined up: one new gap per column of each row.
void lineUp(std::span<const std::uint8_t> text, std::vector<Row>& block) {
    if (block.size() < 2) {
        block.clear();
        return;
    }
    // Where each row's column before ends, lined up, and each column's place.
    std::vector<std::size_t> ends(block.size());
    std::vector<std::size_t> columnIndex(block.size(), 0);
    for (std::size_t r = 0; r < block.size(); ++r) {
        const Column& first = block[r].columns.front();
        ends[r] =
            widthOf(text, block[r].lineStart, first.from) + widthOf(text, first.from, first.to);
        columnIndex[r] = 1;
    }
    for (int key = 2; key < columnKeys; ++key) {
        std::size_t place = 0;
        bool used = false;
        for (std::size_t r = 0; r < block.size(); ++r) {
            const std::vector<Column>& columns = block[r].columns;
            if (columnIndex[r] < columns.size() && columns[columnIndex[r]].key == key) {
                place = std::max(place, ends[r] + columns[columnIndex[r]].gap);
                used = true;
            }
        }
        if (!used) {
            continue;
        }
        for (std::size_t r = 0; r < block.size(); ++r) {
            std::vector<Column>& columns = block[r].columns;
            if (columnIndex[r] < columns.size() && columns[columnIndex[r]].key == key) {
                Column& column = columns[columnIndex[r]];
                column.gap = place - ends[r];
                ends[r] = place + widthOf(text, column.from, column.to);
                ++columnIndex[r];
            }
        }
    }
}

// The compiled score of a text as the editor holds it; none on a fault.
std::unique_ptr<CompiledScore> compiledOf(std::string_view text) {
    const TextConversion conversion(text);
    try {
        return compileScore(conversion.scoreText());
    } catch (const CompileError&) {
        return nullptr;
    }
}

}  // namespace

std::string applyEdits(std::string_view text, const std::vector<TextEdit>& edits) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (const TextEdit& edit : edits) {
        out.append(text.substr(at, edit.range.begin - at));
        out += edit.text;
        at = edit.range.end;
    }
    out.append(text.substr(at));
    return out;
}

bool keepsCompiledScore(std::string_view text, const std::vector<TextEdit>& edits) {
    const std::unique_ptr<CompiledScore> before = compiledOf(text);
    const std::unique_ptr<CompiledScore> after = compiledOf(applyEdits(text, edits));
    return before != nullptr && after != nullptr && before->arena.bytes == after->arena.bytes &&
           before->arena.writeCursor == after->arena.writeCursor &&
           before->waveDefinitions == after->waveDefinitions;
}

std::vector<TextEdit> formatScore(std::string_view text, const ScoreAnalysis& analysis,
                                  ByteRange within) {
    if (analysis.map == nullptr) {
        return {};  // a fault: nothing is known of the tokens
    }
    const TextConversion conversion(text);
    const std::span<const std::uint8_t> converted(conversion.scoreText().data(),
                                                  conversion.scoreText().size() - 2);
    const std::span<const ReadToken> tokens(analysis.tokens);

    std::vector<std::vector<Row>> blocks(1);
    std::size_t next = 0;  // the first token not yet on a line
    for (std::size_t start = 0; start <= converted.size();) {
        const auto lineBreak = std::find(converted.begin() + static_cast<std::ptrdiff_t>(start),
                                         converted.end(), std::uint8_t{'\n'});
        const auto end = static_cast<std::size_t>(lineBreak - converted.begin());
        const std::size_t first = next;
        while (next < tokens.size() && tokens[next].text.from < end) {
            ++next;
        }
        const bool carriedOver = first > 0 && tokens[first - 1].text.to > start;
        const bool inside =
            conversion.original(end) > within.begin && conversion.original(start) < within.end;
        bool isBoundary = false;
        std::optional<Row> row;
        if (!carriedOver && inside) {
            row = rowOf(converted, start, end, tokens.subspan(first, next - first), isBoundary);
        }
        std::size_t letter = start;
        while (letter < end && converted[letter] == ' ') {
            ++letter;
        }
        const bool onlyComment =
            first == next && !carriedOver && letter < end && converted[letter] == '/' && inside;
        if (row) {
            if (isBoundary) {
                blocks.emplace_back();
            }
            blocks.back().push_back(std::move(*row));
        } else if (!onlyComment && !blocks.back().empty()) {
            blocks.emplace_back();
        }
        start = end + 1;
    }

    std::vector<TextEdit> edits;
    for (std::vector<Row>& block : blocks) {
        std::vector<Row> written = block;
        lineUp(converted, block);
        for (std::size_t r = 0; r < block.size(); ++r) {
            for (std::size_t c = 1; c < block[r].columns.size(); ++c) {
                const Column& column = block[r].columns[c];
                const std::size_t gap = written[r].columns[c].gap;
                if (column.gap != gap) {
                    edits.push_back(
                        {{conversion.original(column.from - gap), conversion.original(column.from)},
                         std::string(column.gap, ' ')});
                }
            }
        }
    }
    if (edits.empty() || !keepsCompiledScore(text, edits)) {
        return {};
    }
    return edits;
}

}  // namespace quintora
