// The loader's text conversion against a plain model of it, the score text
// that the reader gets (converted in memory, and loaded from a file and from a
// stream by path), and the echo of its first eight lines, byte for byte and
// as it is shown on a terminal.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "driver/echo.h"
#include "driver/score_text.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_text: %s\n", what);
    __builtin_trap();
}

// The conversion written as plainly as it can be said: Ctrl-Z ends the text,
// CR LF becomes LF, everything else (a lone CR included) stays.
std::vector<std::uint8_t> modelConversion(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < raw.size() && raw[i] != 0x1A) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            out.push_back('\n');
            i += 2;
        } else {
            out.push_back(raw[i]);
            i += 1;
        }
    }
    return out;
}

// The echo: the text up to the eighth line end (the appended LF counts), each
// LF as CR LF, then CR LF.
std::vector<std::uint8_t> modelEcho(std::span<const std::uint8_t> text) {
    std::vector<std::uint8_t> out;
    int lines = 0;
    for (std::uint8_t byte : text) {
        if (byte == '\n') {
            out.push_back('\r');
        }
        out.push_back(byte);
        if (byte == '\n' && ++lines == 8) {
            break;
        }
    }
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

// Loads `raw` through the loader as a file of that length (a memory file)
// and as a stream (a pipe, whose length cannot be queried), by path.
std::vector<std::uint8_t> loadThrough(bool stream, std::span<const std::uint8_t> raw) {
    int readEnd = -1;
    int writeEnd = -1;
    if (stream) {
        int ends[2];
        if (::pipe(ends) != 0) {
            fail("no pipe");
        }
        readEnd = ends[0];
        writeEnd = ends[1];
    } else {
        readEnd = writeEnd = ::memfd_create("score", MFD_CLOEXEC);
        if (readEnd < 0) {
            fail("no memory file");
        }
    }
    for (std::size_t done = 0; done < raw.size();) {
        const ssize_t wrote = ::write(writeEnd, raw.data() + done, raw.size() - done);
        if (wrote <= 0) {
            fail("cannot fill the file");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (stream) {
        ::close(writeEnd);  // the reader sees the end of the stream
    }
    const std::string path = "/proc/self/fd/" + std::to_string(readEnd);
    quintora::Result<std::vector<std::uint8_t>> text = quintora::loadScoreText(path.c_str());
    ::close(readEnd);
    if (!text) {
        fail("the loader refused its own file");
    }
    return std::move(text.value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> raw(data, size);
    const std::vector<std::uint8_t> text = quintora::convertText(raw);
    const std::vector<std::uint8_t> model = modelConversion(raw);
    if (text != model) {
        fail("convertText differs from the model");
    }
    if (text.size() > size) {
        fail("the conversion made the text longer");
    }
    if (std::find(text.begin(), text.end(), std::uint8_t{0x1A}) != text.end()) {
        fail("a Ctrl-Z survived the conversion");
    }

    const std::vector<std::uint8_t> scoreText = quintora::makeScoreText(raw);
    if (scoreText.size() != text.size() + 2 || scoreText[text.size()] != '\n' ||
        scoreText.back() != 0xFF || !std::equal(text.begin(), text.end(), scoreText.begin())) {
        fail("makeScoreText is not the converted text, LF, 0xFF");
    }

    // The loader gives the same text whether the file's length is known or not.
    // A pipe holds 64 KiB without a reader; the fuzzer's inputs are smaller.
    if (loadThrough(false, raw) != scoreText) {
        fail("loading a file differs from makeScoreText");
    }
    if (size <= 65536 && loadThrough(true, raw) != scoreText) {
        fail("loading a stream differs from makeScoreText");
    }

    // The echo reads the readable bytes only: the text and the appended LF.
    const std::vector<std::uint8_t> echo = quintora::scoreHeadEcho(scoreText);
    if (echo != modelEcho(std::span(scoreText).first(scoreText.size() - 1))) {
        fail("scoreHeadEcho differs from the model");
    }
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < echo.size(); ++i) {
        if (echo[i] == '\n') {
            ++lineEnds;
            if (i == 0 || echo[i - 1] != '\r') {
                fail("an LF in the echo without its CR");
            }
        }
    }
    if (lineEnds < 2 || lineEnds > 9) {
        fail("the echo does not hold 1 to 8 lines and the closing CR LF");
    }

    // On a terminal: the same lines, and no byte that could drive it: of the
    // controls only tab and the CR LF line ends, and no C1 control.
    std::string shown;
    quintora::echoScoreHead(scoreText, quintora::EchoStyle::Terminal,
                            [&shown](std::string_view piece) { shown += piece; });
    std::size_t shownLineEnds = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(shown[i]);
        if (byte == '\r' && (i + 1 == shown.size() || shown[i + 1] != '\n')) {
            fail("a CR on the terminal that ends no line");
        }
        shownLineEnds += byte == '\n' ? 1 : 0;
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F ||
            (byte == 0xC2 && i + 1 < shown.size() &&
             static_cast<std::uint8_t>(shown[i + 1]) < 0xA0)) {
            fail("a control byte reaches the terminal");
        }
    }
    if (shownLineEnds != lineEnds) {
        fail("the terminal echo has other lines than the echo");
    }
    return 0;
}
