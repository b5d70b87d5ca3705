#include "driver/echo.h"

#include <string>

#include "driver/display_text.h"

namespace quintora {

namespace {

constexpr std::size_t pieceSize = 64 * 1024;

// `cat -v`'s notation of one byte: ^X for a C0 control, ^? for DEL, M- and
// the notation of the low seven bits for a byte with the high bit set.
void appendCaretNotation(std::string& out, std::uint8_t byte) {
    if (byte >= 0x80) {
        out += "M-";
        byte &= 0x7F;
    }
    if (byte < 0x20 || byte == 0x7F) {
        out += '^';
        out += static_cast<char>(byte ^ 0x40);
    } else {
        out += static_cast<char>(byte);
    }
}

}  // namespace

void echoScoreHead(std::span<const std::uint8_t> scoreText, EchoStyle style,
                   const std::function<void(std::string_view)>& write) {
    const std::span<const std::uint8_t> text =
        scoreText.first(scoreText.size() - 1);  // no end mark
    std::string piece;
    piece.reserve(pieceSize + 8);
    int lines = 0;
    std::size_t pos = 0;
    while (pos < text.size() && lines < 8) {
        const std::uint8_t byte = text[pos];
        std::size_t length = 1;
        if (byte == '\n') {
            piece += "\r\n";
            ++lines;
        } else if (style == EchoStyle::Bytes || byte == '\t') {
            piece += static_cast<char>(byte);
        } else {
            const DisplayUnit unit = displayUnitAt(text, pos);
            length = unit.length;
            if (unit.kind == DisplayKind::Character) {
                piece.append(reinterpret_cast<const char*>(text.data() + pos), length);
            } else {
                for (std::size_t i = 0; i < length; ++i) {
                    appendCaretNotation(piece, text[pos + i]);
                }
            }
        }
        pos += length;
        if (piece.size() >= pieceSize) {
            write(piece);
            piece.clear();
        }
    }
    piece += "\r\n";
    write(piece);
}

void writeScoreHead(std::span<const std::uint8_t> scoreText, ProgramConsole& console) {
    const EchoStyle style = console.consoleIsTerminal() ? EchoStyle::Terminal : EchoStyle::Bytes;
    echoScoreHead(scoreText, style,
                  [&console](std::string_view piece) { console.writeConsole(piece); });
}

}  // namespace quintora
