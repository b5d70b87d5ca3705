#include "analysis/score_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_score.h"

namespace quintora {
namespace {

// The part list as the mixer walks it, every header field and every frame,
// and the waveform definitions, as one string to compare.
std::string partList(const std::string& text) {
    testing::TestScore score(text);
    score.compile();
    std::string out;
    for (const testing::CompiledPart& part : testing::walkPartList(score.arena())) {
        out += std::to_string(part.offset) + " " + std::to_string(part.header.id) + " " +
               std::to_string(part.header.tempoUnit) + " " + std::to_string(part.header.tempo) +
               " " + std::to_string(part.header.frames) + ":";
        for (const std::uint8_t wave : part.header.waves) {
            out += " " + std::to_string(wave);
        }
        for (const Frame& frame : part.frames) {
            out += " " + std::to_string(frame.duration);
            for (const std::uint8_t pitch : frame.pitch) {
                out += "," + std::to_string(pitch);
            }
        }
        out += "\n";
    }
    for (const WaveDefinition& wave : score.state().waveDefinitions) {
        for (const std::uint8_t value : wave) {
            out += std::to_string(value) + " ";
        }
    }
    return out;
}

// The text without its spaces: what formatting may not change.
std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

std::string formatted(const std::string& text, ByteRange within = {0, SIZE_MAX}) {
    return applyEdits(text, formatScore(text, analyzeScore(text), within));
}

struct LayoutCase {
    const char* what;
    std::string text;
    std::string expected;  // the same text: left alone
};

TEST(ScoreFormatTest, LinesUpTheVoicesOrLeavesTheTextAlone) {
    const std::vector<LayoutCase> cases = {
        {"measures one a line: every V and the bar line in a column",
         "Q 0 2 4 V2 Q -7 V3 H 2 M1\n"
         "Q. 4 I 5 H 4 V2 H -3 V3 W 4 M2\n",
         "Q 0 2 4      V2 Q -7 V3 H 2 M1\n"
         "Q. 4 I 5 H 4 V2 H -3 V3 W 4 M2\n"},
        {"the widest line sets each column, here a different one for each",
         "Q 0 V2 Q -7 -3 -5 V3 H 2 M\n"
         "Q 0 2 4 7 V2 H -7 V3 W 4 M\n",
         "Q 0       V2 Q -7 -3 -5 V3 H 2 M\n"
         "Q 0 2 4 7 V2 H -7       V3 W 4 M\n"},
        {"a voice left out: the others keep their columns",
         "Q 0 2 V2 Q 1 V3 Q 2 M\n"
         "H 0 V3 H 2 M\n",
         "Q 0 2 V2 Q 1 V3 Q 2 M\n"
         "H 0          V3 H 2 M\n"},
        {"the spaces a line has are kept: they are never taken away",
         "Q 0 2   V2 Q 1 M\n"
         "Q 4 V2 Q 3 M\n",
         "Q 0 2   V2 Q 1 M\n"
         "Q 4     V2 Q 3 M\n"},
        {"trailing comments in a column too; the comment's bytes stay",
         "Q 0 V2 Q 1 M / a  /  b\n"
         "Q 0 2 4 V2 Q 1 M / c\n",
         "Q 0     V2 Q 1 M / a  /  b\n"
         "Q 0 2 4 V2 Q 1 M / c\n"},
        {"a line with only a comment keeps the block going",
         "Q 0 V2 Q 1 M\n"
         "/ the second bar\n"
         "Q 0 2 4 V2 Q 1 M\n",
         "Q 0     V2 Q 1 M\n"
         "/ the second bar\n"
         "Q 0 2 4 V2 Q 1 M\n"},
        {"an empty line ends the block",
         "Q 0 V2 Q 1 M\n"
         "\n"
         "Q 0 2 4 V2 Q 1 M\n",
         "Q 0 V2 Q 1 M\n"
         "\n"
         "Q 0 2 4 V2 Q 1 M\n"},
        {"a part boundary starts a new block",
         "Q 0 V2 Q 1 M\n"
         "P02 Q 0 2 4 V2 Q 1 M\n"
         "Q 0 V2 Q 1 M\n",
         "Q 0 V2 Q 1 M\n"
         "P02 Q 0 2 4 V2 Q 1 M\n"
         "Q 0         V2 Q 1 M\n"},
        {"bar labels and the label's space stay",
         "Q 0 V2 Q 1 M12a\n"
         "M5 Q 0 2 V2 Q 1 M13\n",
         "Q 0      V2 Q 1 M12a\n"
         "M5 Q 0 2 V2 Q 1 M13\n"},
        {"a label that swallows a V is no V: nothing to line up",
         "Q 0 2 M5V2 Q 1\n"
         "Q 0 V2 Q 1 M\n",
         "Q 0 2 M5V2 Q 1\n"
         "Q 0 V2 Q 1 M\n"},
        {"CR LF line ends stay", "Q 0 V2 Q 1 M\r\nQ 0 2 4 V2 Q 1 M\r\n",
         "Q 0     V2 Q 1 M\r\nQ 0 2 4 V2 Q 1 M\r\n"},
        {"a command whose argument is on the next line: both lines left alone",
         "Q 0 V2 Q 1 M\nQ 0 2 4 V\n2 Q 1 M\n", "Q 0 V2 Q 1 M\nQ 0 2 4 V\n2 Q 1 M\n"},
        {"voices that do not rise from left to right: left alone",
         "Q 0 V3 Q 1 V2 Q 2 M\nQ 0 2 4 V2 Q 1 V3 Q 2 M\n",
         "Q 0 V3 Q 1 V2 Q 2 M\nQ 0 2 4 V2 Q 1 V3 Q 2 M\n"},
        {"a line of settings alone is no measure: it ends the block",
         "Q 0 2 V2 Q 1 M\nYA V2 YC V3 YB\nQ 0 2 4 V2 Q 1 V3 Q 2 M\nQ 0 V2 Q 1 V3 Q 2 M\n",
         "Q 0 2 V2 Q 1 M\nYA V2 YC V3 YB\nQ 0 2 4 V2 Q 1 V3 Q 2 M\nQ 0     V2 Q 1 V3 Q 2 M\n"},
        {"one voice a line: nothing to line up", "Q 0 2 4\nV2 Q 1\nM\n", "Q 0 2 4\nV2 Q 1\nM\n"},
        {"a score with a fault is left alone", "Q 0 V2 Q 1 M\nQ 0 2 4 V2 Q 1 V6 M\n",
         "Q 0 V2 Q 1 M\nQ 0 2 4 V2 Q 1 V6 M\n"},
        {"a repeat group around the block", "(Q 0 V2 Q 1 M\nQ 0 2 4 V2 Q 1 M\n)1\n",
         "(Q 0    V2 Q 1 M\nQ 0 2 4 V2 Q 1 M\n)1\n"},
        {"text after a Ctrl-Z is no score",
         "Q 0 V2 Q 1 M\nQ 0 2 4 V2 Q 1 M\n\x1AQ 0 V2 Q 1 M\nQ 0 2 V2 Q 1 M\n",
         "Q 0     V2 Q 1 M\nQ 0 2 4 V2 Q 1 M\n\x1AQ 0 V2 Q 1 M\nQ 0 2 V2 Q 1 M\n"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string once = formatted(c.text);
        EXPECT_EQ(once, c.expected);
        if (once != c.text) {
            EXPECT_EQ(partList(once), partList(c.text));
        }
        EXPECT_TRUE(formatScore(once, analyzeScore(once)).empty()) << "not idempotent";
    }
}

TEST(ScoreFormatTest, ARangeLinesUpTheLinesItTouches) {
    const std::string text =
        "Q 0 V2 Q 1 M\n"
        "Q 0 2 V2 Q 1 M\n"
        "Q 0 2 4 V2 Q 1 M\n";
    const std::size_t second = text.find('\n') + 1;
    EXPECT_EQ(formatted(text, {0, second + 3}),
              "Q 0   V2 Q 1 M\n"
              "Q 0 2 V2 Q 1 M\n"
              "Q 0 2 4 V2 Q 1 M\n");
    EXPECT_EQ(formatted(text, {0, second}), text);  // one line: nothing to line up with
}

TEST(ScoreFormatTest, TheCheckRefusesEditsThatChangeTheScore) {
    const std::string text = "Q 0 2 M5 4 V2 Q 1 M\n";
    // Without its space the label swallows the note: another score.
    EXPECT_FALSE(keepsCompiledScore(text, {{{8, 9}, ""}}));
    EXPECT_TRUE(keepsCompiledScore(text, {{{8, 9}, "   "}}));
    EXPECT_FALSE(keepsCompiledScore("Q 0 V6", {}));
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Every example, and the generated scores (the fixture writes them), format
// to a text that compiles to the same score, and formatting it again changes
// nothing. At least some of the generated ones need lining up.
TEST(ScoreFormatTest, ExamplesAndGeneratedScoresKeepTheirScore) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUINTORA_SOURCE_DIR) + "/examples")) {
        paths.push_back(entry.path());
    }
    std::size_t examples = paths.size();
    for (const auto& entry : std::filesystem::directory_iterator(QUINTORA_GENERATED_DIR)) {
        paths.push_back(entry.path());
    }
    ASSERT_GT(paths.size(), examples + 100);
    std::size_t changed = 0;
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        const std::string text = fileText(path);
        const std::vector<TextEdit> edits = formatScore(text, analyzeScore(text));
        if (edits.empty()) {
            continue;
        }
        ++changed;
        for (const TextEdit& edit : edits) {
            // Spaces added to spaces, nothing else.
            const std::string written =
                text.substr(edit.range.begin, edit.range.end - edit.range.begin);
            EXPECT_EQ(written.find_first_not_of(' '), std::string::npos);
            EXPECT_EQ(edit.text.find_first_not_of(' '), std::string::npos);
            EXPECT_GT(edit.text.size(), written.size());
        }
        const std::string once = applyEdits(text, edits);
        EXPECT_EQ(partList(once), partList(text));
        EXPECT_EQ(withoutSpaces(once), withoutSpaces(text));
        EXPECT_TRUE(formatScore(once, analyzeScore(once)).empty()) << "not idempotent";
    }
    EXPECT_GT(changed, 10u);
}

}  // namespace
}  // namespace quintora
