#include "driver/score_text.h"

#include <algorithm>

#include "compiler/score_reader.h"
#include "driver/echo.h"

namespace quintora {

std::size_t convertTextInPlace(std::span<std::uint8_t> bytes) {
    std::size_t stored = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0x1A) {
            break;
        }
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;  // the LF that follows is stored in its place
        }
        bytes[stored++] = byte;  // never ahead of i: the text only shrinks
    }
    return stored;
}

std::vector<std::uint8_t> convertText(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> text(raw.begin(), raw.end());
    text.resize(convertTextInPlace(text));
    return text;
}

void finishScoreText(std::vector<std::uint8_t>& buffer, std::size_t length) {
    const std::size_t stored = convertTextInPlace(std::span(buffer).first(length));
    buffer[stored] = '\n';
    buffer[stored + 1] = endMark;
    buffer.resize(stored + 2);
}

std::vector<std::uint8_t> makeScoreText(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> text(raw.size() + 2);
    std::copy(raw.begin(), raw.end(), text.begin());
    finishScoreText(text, raw.size());
    return text;
}

std::vector<std::uint8_t> scoreHeadEcho(std::span<const std::uint8_t> scoreText) {
    std::vector<std::uint8_t> echo;
    echoScoreHead(scoreText, EchoStyle::Bytes, [&echo](std::string_view piece) {
        echo.insert(echo.end(), piece.begin(), piece.end());
    });
    return echo;
}

}  // namespace quintora
