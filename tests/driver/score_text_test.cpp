// Loading a score: the text conversion, the appended LF and end mark, files
// and streams, and the echo of the first eight lines.
#include "driver/score_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quintora {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        char buffer[8];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        }
    }
    return out;
}

std::string text(const std::vector<std::uint8_t>& v) {
    return {v.begin(), v.end()};
}

TEST(ScoreText, TextModeConversion) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"A\r\nB\r\n", "A\nB\n"},
        {"\r\n\r\n", "\n\n"},
        // A CR CR LF keeps its first CR.
        {"A\r\r\nB", "A\r\nB"},
        // A lone CR, also at the very end, stays.
        {"A\rB", "A\rB"},
        {"A\r", "A\r"},
        {"\n\r", "\n\r"},
        // A Ctrl-Z ends the text, even right behind a CR.
        {"AB\x1A"
         "CD\r\n",
         "AB"},
        {"\x1A"
         "AB",
         ""},
        {"A\r\x1A\n", "A\r"},
        // Every other byte is kept as it is.
        {std::string("A\0B\xFF\t", 5), std::string("A\0B\xFF\t", 5)},
    };
    for (const auto& [raw, converted] : cases) {
        SCOPED_TRACE("file \"" + printable(raw) + "\"");
        EXPECT_EQ(printable(text(convertText(bytes(raw)))), printable(converted));
        EXPECT_EQ(printable(text(makeScoreText(bytes(raw)))), printable(converted + "\n\xFF"));
    }
}

TEST(ScoreText, EchoOfTheFirstEightLines) {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve += "line " + std::to_string(i) + "\n";
    }
    std::string eightEchoed;
    for (int i = 1; i <= 8; ++i) {
        eightEchoed += "line " + std::to_string(i) + "\r\n";
    }
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "\r\n\r\n"},
        {"A\nB", "A\r\nB\r\n\r\n"},
        // The appended LF makes an empty third line.
        {"A\nB\n", "A\r\nB\r\n\r\n\r\n"},
        {"A\rB\xFF\tC", "A\rB\xFF\tC\r\n\r\n"},
        {twelve, eightEchoed + "\r\n"},
        // Seven line ends in the file: the appended LF is the eighth.
        {"1\n2\n3\n4\n5\n6\n7\n", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\r\n\r\n"},
        {"1\n2\n3\n4\n5\n6\n7\n8", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n\r\n"},
    };
    for (const auto& [file, echo] : cases) {
        SCOPED_TRACE("file \"" + printable(file) + "\"");
        EXPECT_EQ(printable(text(scoreHeadEcho(makeScoreText(bytes(file))))), printable(echo));
    }
    // CR LF and LF line ends load to the same text and echo the same.
    const std::string lf = "Q0\nM1\n";
    const std::string crlf = "Q0\r\nM1\r\n";
    EXPECT_EQ(makeScoreText(bytes(lf)), makeScoreText(bytes(crlf)));
    EXPECT_EQ(scoreHeadEcho(makeScoreText(bytes(crlf))), scoreHeadEcho(makeScoreText(bytes(lf))));
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quintora-driver-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::filesystem::path dir;
};

using LoadScoreText = TempDir;

// The text loaded, or the test stops with why not.
std::vector<std::uint8_t> loaded(Result<std::vector<std::uint8_t>> result) {
    if (!result) {
        ADD_FAILURE() << result.error().detail;
        return {};
    }
    return std::move(result.value());
}

TEST_F(LoadScoreText, ARegularFileIsConverted) {
    const std::string path = write("song.qnt", "Q0\r\nM\r1\x1Atail");
    EXPECT_EQ(printable(text(loaded(loadScoreText(path.c_str())))), printable("Q0\nM\r1\n\xFF"));
    EXPECT_EQ(printable(text(loaded(loadScoreText(write("empty.qnt", "").c_str())))), "\\x0A\\xFF");
}

TEST_F(LoadScoreText, OneBufferOfTheFilesLengthConvertedInPlace) {
    // No second copy: the buffer the bytes were read into is the text.
    std::string file;
    for (int i = 0; i < 100'000; ++i) {
        file += "Q0 1\r\n";
    }
    const std::vector<std::uint8_t> big = loaded(loadScoreText(write("big.qnt", file).c_str()));
    EXPECT_EQ(big.size(), 500'002u);
    EXPECT_EQ(big.capacity(), file.size() + 2);
    EXPECT_EQ(big, makeScoreText(bytes(file)));
}

TEST_F(LoadScoreText, AnyPathLength) {
    std::filesystem::path deep = dir;
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(40, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(deep);
    const std::string path = (deep / "song.qnt").string();
    ASSERT_GT(path.size(), 200u);
    std::ofstream(path, std::ios::binary) << "Q0";
    EXPECT_EQ(printable(text(loaded(loadScoreText(path.c_str())))), "Q0\\x0A\\xFF");
}

TEST_F(LoadScoreText, WhatCannotBeReadIsAUsageFailure) {
    for (const std::string& path : {(dir / "missing.qnt").string(), dir.string()}) {
        SCOPED_TRACE(path);
        const Result<std::vector<std::uint8_t>> result = loadScoreText(path.c_str());
        ASSERT_FALSE(result) << "loaded";
        EXPECT_EQ(result.error().kind, ErrorKind::Usage);
        EXPECT_NE(result.error().detail.find(path), std::string::npos) << result.error().detail;
    }
}

// A stream has no length: it is read to its end, up to 64 MiB.
Result<std::vector<std::uint8_t>> loadFromPipe(const std::string& contents, std::size_t repeat) {
    // The loader may stop reading early; the writer must then see EPIPE, not
    // die of the signal.
    struct sigaction ignore {};

    struct sigaction saved {};

    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&contents, repeat, fd = fds[1]] {
        for (std::size_t i = 0; i < repeat; ++i) {
            std::size_t done = 0;
            while (done < contents.size()) {
                const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
                if (n <= 0) {
                    ::close(fd);
                    return;  // the reader gave up
                }
                done += static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
    });
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);
    Result<std::vector<std::uint8_t>> result = loadScoreText(path.c_str());
    ::close(fds[0]);
    writer.join();
    ::sigaction(SIGPIPE, &saved, nullptr);
    return result;
}

TEST(LoadScoreTextFromAStream, ReadsToTheEnd) {
    EXPECT_EQ(printable(text(loaded(loadFromPipe("Q0\r\n", 3)))),
              "Q0\\x0AQ0\\x0AQ0\\x0A\\x0A\\xFF");
    EXPECT_EQ(printable(text(loaded(loadFromPipe("", 1)))), "\\x0A\\xFF");
    // More than one read's worth.
    const std::vector<std::uint8_t> big = loaded(loadFromPipe(std::string(1000, '0'), 300));
    EXPECT_EQ(big.size(), 300'002u);
}

TEST(LoadScoreTextFromAStream, MoreThan64MiBIsAFailedRead) {
    const std::string block(1 << 20, 'M');
    const Result<std::vector<std::uint8_t>> result = loadFromPipe(block, 65);
    ASSERT_FALSE(result) << "loaded";
    EXPECT_EQ(result.error().kind, ErrorKind::Usage);
}

}  // namespace
}  // namespace quintora
