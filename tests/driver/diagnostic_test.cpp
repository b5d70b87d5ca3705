// The person's diagnostic of a compile error: the true position in the file
// and the source line with a caret.
#include "driver/diagnostic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compiler/compile_score.h"
#include "driver/score_text.h"

namespace quintora {
namespace {

std::vector<std::uint8_t> scoreText(const std::string& file) {
    return makeScoreText(std::vector<std::uint8_t>(file.begin(), file.end()));
}

std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

CompileError compileFault(const std::vector<std::uint8_t>& text) {
    try {
        compileScore(text);
    } catch (const CompileError& error) {
        return error;
    }
    ADD_FAILURE() << "compiled";
    return {};
}

TEST(Diagnostic, TruePositionOfTheFault) {
    struct Case {
        std::string file;
        std::int32_t line;
        std::int32_t column;
    };

    const std::vector<Case> cases{
        {"x", 1, 1},
        {"\n\n=G0", 3, 2},
        {"Q0 1\r\n2 =6a\r\n", 2, 5},
        // The message's line runs ahead after a repeat; this one does not.
        {"(Q\n0)1\nx", 3, 1},
        // ...nor does its column turn negative.
        {"(P05\n)1", 1, 4},
        // A token cut short by the end: just behind the last byte of the file
        // that is not a line break.
        {"=6", 1, 3},
        {"0\n=6\n\n\n", 2, 3},
        {"U", 1, 2},
        // The last byte of the file is the fault itself.
        {"0 x", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("file \"" + c.file.substr(0, 20) + "\"");
        const std::vector<std::uint8_t> text = scoreText(c.file);
        const TextPosition position = textPosition(text, compileFault(text).offset);
        EXPECT_EQ(position.line, c.line);
        EXPECT_EQ(position.column, c.column);
    }
}

TEST(Diagnostic, MessageSourceLineAndCaret) {
    struct Case {
        std::string file;
        std::string message;
    };

    const std::vector<Case> cases{
        {"Q0\n(1)1\nV6 0", "quintora: song.qnt:3:2: error 3: " +
                               std::string(describe(CompileErrorCode::BadArgument)) +
                               "\nV6 0\n ^\n"},
        // Control bytes are shown as spaces so that the caret lines up.
        {"\r\rJX", "quintora: song.qnt:1:4: error 3: " +
                       std::string(describe(CompileErrorCode::BadArgument)) + "\n  JX\n   ^\n"},
        {"=6", "quintora: song.qnt:1:3: error 2: " +
                   std::string(describe(CompileErrorCode::BadCharacter)) + "\n=6\n  ^\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("file \"" + c.file.substr(0, 20) + "\"");
        const std::vector<std::uint8_t> text = scoreText(c.file);
        EXPECT_EQ(compileDiagnostic("quintora", "song.qnt", text, compileFault(text)), c.message);
    }
}

// The caret counts the columns a terminal shows, and a long line is cut to an
// excerpt around the fault, whatever its length.
TEST(Diagnostic, ExcerptAndCaretInDisplayColumns) {
    // Whatever the line's length, a diagnostic of a few hundred bytes.
    {
        const std::vector<std::uint8_t> text = scoreText("Q0" + std::string(10 << 20, ' ') + "x");
        const std::string message =
            compileDiagnostic("quintora", "song.qnt", text, compileFault(text));
        EXPECT_LT(message.size(), 300u);
        EXPECT_NE(message.find("song.qnt:1:10485763: error 2:"), std::string::npos) << message;
    }
    const std::string what =
        ": error 2: " + std::string(describe(CompileErrorCode::BadCharacter)) + "\n";
    const std::string ones(60, '1');

    struct Case {
        std::string file;
        std::string message;  // from the file name on
    };

    const std::vector<Case> cases{
        // Multi-byte and wide characters take one and two columns.
        {"Q 0 M\xE2\x82\xAC\xE2\x82\xAC x",
         "1:13" + what + "Q 0 M\xE2\x82\xAC\xE2\x82\xAC x\n        ^\n"},
        {"M\xE6\x97\xA5 x", "1:6" + what + "M\xE6\x97\xA5 x\n    ^\n"},
        // Malformed UTF-8 and C1 controls show as "?", control bytes as spaces.
        {"M\x80\xC2\x9B\x1B x", "1:7" + what + "M??  x\n     ^\n"},
        // A long line: 40 columns before the fault, 30 after, "..." where cut.
        {"Q " + ones + " x " + ones, "1:64" + what + "..." + ones.substr(0, 39) + " x " +
                                         ones.substr(0, 28) + "...\n" + std::string(43, ' ') +
                                         "^\n"},
        // Cut inside a character: the excerpt starts at the next one.
        {"M" + repeated("\xC3\xA9", 100) + " x",
         "1:203" + what + "..." + repeated("\xC3\xA9", 39) + " x\n" + std::string(43, ' ') + "^\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file.substr(0, 20)));
        const std::vector<std::uint8_t> text = scoreText(c.file);
        EXPECT_EQ(compileDiagnostic("quintora", "song.qnt", text, compileFault(text)),
                  "quintora: song.qnt:" + c.message);
    }
}

// A fault raised with the reader just behind a line break (column 0 of the
// next line) is shown at the start of that line.
TEST(Diagnostic, PositionRightAfterALineBreak) {
    const std::vector<std::uint8_t> text = scoreText("00\n1 2");
    const CompileError error{CompileErrorCode::VoiceFull, 2, 0, 3};
    const TextPosition position = textPosition(text, error.offset);
    EXPECT_EQ(position.line, 2);
    EXPECT_EQ(position.column, 0);
    EXPECT_EQ(compileDiagnostic("quintora", "song.qnt", text, error),
              "quintora: song.qnt:2:0: error 7: " +
                  std::string(describe(CompileErrorCode::VoiceFull)) + "\n1 2\n^\n");
}

TEST(Diagnostic, EveryCodeHasItsOwnDescription) {
    std::set<std::string> seen;
    for (const CompileErrorInfo& info : compileErrorTable) {
        SCOPED_TRACE(errorNumber(info.code));
        EXPECT_STREQ(describe(info.code), info.description);
        EXPECT_TRUE(seen.insert(info.description).second) << "shares its text";
    }
}

// Each program names itself: the same fault from quintora-dump begins with its name.
TEST(Diagnostic, BeginsWithTheProgramsOwnName) {
    const std::vector<std::uint8_t> text = scoreText("=6");
    const std::string message =
        compileDiagnostic("quintora-dump", "a.qnt", text, compileFault(text));
    EXPECT_EQ(message.rfind("quintora-dump: a.qnt:1:3: error 2: ", 0), 0u) << message;
}

}  // namespace
}  // namespace quintora
