// One key press is taken whole, and nothing of the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "driver/console_keyboard.h"

namespace quintora {
namespace {

// A pipe stands in for the terminal: the reader sees bytes as they come.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(ends_, O_NONBLOCK | O_CLOEXEC), 0); }

    ~Pipe() {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

    int reader() const { return ends_[0]; }

    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    std::string left() const {
        std::string rest;
        char byte = 0;
        while (::read(ends_[0], &byte, 1) == 1) {
            rest += byte;
        }
        return rest;
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(TakeKeyPress, TakesOneWholeKeyAndLeavesTheNext) {
    struct Case {
        const char* name;
        std::string press;
    };

    const Case cases[] = {
        {"a letter", "q"},
        {"a space", " "},
        {"Enter", "\r"},
        {"cursor up", "\x1b[A"},
        {"cursor up, application mode", "\x1bOA"},
        {"F1, xterm", "\x1bOP"},
        {"F5", "\x1b[15~"},
        {"F1, Linux console", "\x1b[[A"},
        {"Ctrl-Right", "\x1b[1;5C"},
        {"Shift-F12", "\x1b[24;2~"},
        {"Page Down", "\x1b[6~"},
        {"Alt-x", "\x1bx"},
        {"e acute, UTF-8", "\xc3\xa9"},
        {"euro sign, UTF-8", "\xe2\x82\xac"},
        {"an emoji, UTF-8", "\xf0\x9f\x8e\xb5"},
        {"Alt with e acute", "\x1b\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        pipe.type(c.press + "z");
        EXPECT_EQ(takeKeyPress(pipe.reader(), 50), c.press.size());
        EXPECT_EQ(pipe.left(), "z");
    }
}

// Escape followed at once by a key is Alt with that key; alone, it is Escape.
TEST(TakeKeyPress, EscapeAloneIsTakenAfterAShortWait) {
    Pipe pipe;
    pipe.type("\x1b");
    EXPECT_EQ(takeKeyPress(pipe.reader(), 50), 1u);
    EXPECT_EQ(pipe.left(), "");
}

TEST(TakeKeyPress, NothingWaitingTakesNothing) {
    Pipe pipe;
    EXPECT_EQ(takeKeyPress(pipe.reader(), 50), 0u);
}

TEST(TakeKeyPress, WaitsForASequenceThatComesInPieces) {
    Pipe pipe;
    pipe.type("\x1b[");
    std::thread later([&pipe] {
        ::usleep(20000);
        pipe.type("15~z");
    });
    EXPECT_EQ(takeKeyPress(pipe.reader(), 500), 5u);
    later.join();
    EXPECT_EQ(pipe.left(), "z");
}

}  // namespace
}  // namespace quintora
