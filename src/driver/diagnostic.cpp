#include "driver/diagnostic.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "driver/display_text.h"

namespace quintora {

namespace {

// The file's own bytes: the last two of the score text are the appended LF and
// the end mark.
std::size_t fileLength(std::span<const std::uint8_t> scoreText) {
    return scoreText.size() >= 2 ? scoreText.size() - 2 : 0;
}

}  // namespace

TextPosition textPosition(std::span<const std::uint8_t> scoreText, std::size_t offset) {
    return TextPositions(scoreText).at(offset);
}

TextPosition TextPositions::at(std::size_t offset) {
    // A fault found at the end of the text is one of a token cut short: it is
    // shown just behind the last byte of the file that is not a line break,
    // where the missing part belongs, not on a line past the end of the file.
    const bool atEnd = offset > fileLength(text_);
    if (atEnd) {
        offset = fileLength(text_);
        while (offset > 0 && text_[offset - 1] == '\n') {
            --offset;
        }
    }
    if (offset < scanned_) {  // behind the last place asked for: counted from the start
        scanned_ = 0;
        lines_ = TextPosition{};
    }
    for (; scanned_ < offset; ++scanned_) {
        if (text_[scanned_] == '\n') {
            ++lines_.line;
            lines_.lineStart = scanned_ + 1;
        }
    }
    TextPosition position = lines_;
    position.column = static_cast<std::int64_t>(offset - position.lineStart) + (atEnd ? 1 : 0);
    return position;
}

namespace {

// Display columns shown of the line before and after the fault.
constexpr int columnsBefore = 40;
constexpr int columnsAfter = 30;
constexpr std::string_view cutMark = "...";

// The line's bytes from `from` up to `to` as a terminal should show them,
// with the width they take.
struct Shown {
    std::string text;
    int columns = 0;
};

void appendShown(Shown& shown, std::span<const std::uint8_t> bytes, std::size_t pos,
                 const DisplayUnit& unit) {
    if (unit.kind == DisplayKind::Character) {
        shown.text.append(reinterpret_cast<const char*>(bytes.data() + pos), unit.length);
        shown.columns += unit.columns;
    } else {
        // A control byte would upset the terminal: shown as a space, one
        // column like a tab's first; anything else that is no character as "?".
        shown.text += unit.kind == DisplayKind::Control ? ' ' : '?';
        shown.columns += 1;
    }
}

// The excerpt of the line [lineStart, lineEnd) around the byte at `fault`
// (lineEnd itself when the fault lies just behind the line), and the column
// of the caret under it, counted from 0.
std::pair<std::string, int> excerpt(std::span<const std::uint8_t> text, std::size_t lineStart,
                                    std::size_t lineEnd, std::size_t fault) {
    // Before the fault: the last columnsBefore columns. A character takes at
    // most 4 bytes, so no more than that many bytes back need be looked at;
    // a start inside a character steps on to the next one.
    std::size_t from = lineStart;
    const std::size_t lookBack = 4 * static_cast<std::size_t>(columnsBefore) + 4;
    if (fault - lineStart > lookBack) {
        from = fault - lookBack;
        while (from < fault && (text[from] & 0xC0) == 0x80) {
            ++from;
        }
    }
    std::vector<std::pair<std::size_t, DisplayUnit>> before;
    for (std::size_t pos = from; pos < fault;) {
        const DisplayUnit unit = displayUnitAt(text.first(lineEnd), pos);
        before.emplace_back(pos, unit);
        pos += unit.length;  // a unit that holds the fault ends this walk
    }
    std::size_t first = before.size();
    int width = 0;
    while (first > 0) {
        const int columns = before[first - 1].second.kind == DisplayKind::Character
                                ? before[first - 1].second.columns
                                : 1;
        if (width + columns > columnsBefore) {
            break;
        }
        width += columns;
        --first;
    }
    Shown shown;
    const bool cutBefore = (first < before.size() ? before[first].first : fault) > lineStart;
    if (cutBefore) {
        shown.text = cutMark;
        shown.columns = static_cast<int>(cutMark.size());
    }
    std::size_t pos = fault;
    for (std::size_t i = first; i < before.size(); ++i) {
        const auto& [start, unit] = before[i];
        if (start + unit.length > fault) {
            pos = start;  // the fault lies inside this character: the caret goes under it
            break;
        }
        appendShown(shown, text, start, unit);
    }
    const int caret = shown.columns;
    const int end = shown.columns + columnsAfter;
    while (pos < lineEnd && shown.columns < end) {
        const DisplayUnit unit = displayUnitAt(text.first(lineEnd), pos);
        appendShown(shown, text, pos, unit);
        pos += unit.length;
    }
    if (pos < lineEnd) {
        shown.text += cutMark;
    }
    return {shown.text, caret};
}

}  // namespace

std::string compileDiagnostic(std::string_view program, const char* path,
                              std::span<const std::uint8_t> scoreText, const CompileError& error) {
    const TextPosition position = textPosition(scoreText, error.offset);
    std::string out(program);
    out += ": ";
    out += path;
    out += ':' + std::to_string(position.line) + ':' + std::to_string(position.column) +
           ": error " + std::to_string(errorNumber(error.code)) + ": " + describe(error.code) +
           '\n';
    // The source line, then a caret under the column (column 1 = first byte).
    std::size_t lineEnd = position.lineStart;
    while (lineEnd < fileLength(scoreText) && scoreText[lineEnd] != '\n') {
        ++lineEnd;
    }
    const std::size_t fault = std::min(
        lineEnd, position.lineStart +
                     static_cast<std::size_t>(std::max<std::int64_t>(position.column - 1, 0)));
    const auto [shown, caret] = excerpt(scoreText, position.lineStart, lineEnd, fault);
    out += shown + '\n' + std::string(static_cast<std::size_t>(caret), ' ') + "^\n";
    return out;
}

}  // namespace quintora
