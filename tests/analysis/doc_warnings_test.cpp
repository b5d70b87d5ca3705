#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/score_analysis.h"

namespace quintora {
namespace {

// One score block of a text: a fence with no language, as the docs checker
// reads them, with the warnings its claim comment names ("warnings: W3 W2").
struct DocScore {
    std::size_t line = 0;
    std::string text;
    std::vector<std::string> warnings;
};

std::vector<DocScore> docScores(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    const auto fence = [&](std::size_t i, std::size_t& indent, std::string& language) {
        const std::string& line = lines[i];
        indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line.compare(indent, 3, "```") != 0) {
            return false;
        }
        language = line.substr(indent + 3);
        language.erase(language.find_last_not_of(' ') + 1);
        return true;
    };
    std::vector<DocScore> scores;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t indent = 0;
        std::string language;
        if (!fence(i, indent, language)) {
            continue;
        }
        DocScore score{i + 1, {}, {}};
        std::size_t closingIndent = 0;
        std::string closing;
        for (++i; i < lines.size() && !fence(i, closingIndent, closing); ++i) {
            score.text += (lines[i].size() > indent ? lines[i].substr(indent) : "") + "\n";
        }
        if (i + 1 < lines.size()) {
            const std::string& claim = lines[i + 1];
            const std::size_t at = claim.find("warnings:");
            if (claim.find("<!--") != std::string::npos && at != std::string::npos) {
                std::istringstream codes(
                    claim.substr(at + 9, claim.find_first_of(",-", at) - at - 9));
                for (std::string code; codes >> code;) {
                    score.warnings.push_back(code);
                }
            }
        }
        if (language.empty()) {
            scores.push_back(std::move(score));
        }
    }
    return scores;
}

// Every score of the reference warns of exactly what its claim says: the
// examples of traps show their warning, the others show none.
TEST(DocWarningsTest, TheReferencesScoresWarnAsTheySay) {
    const std::vector<DocScore> scores = docScores(QUINTORA_SOURCE_DIR "/docs/language.md");
    ASSERT_GT(scores.size(), 20u);
    std::set<std::string> shown;
    for (const DocScore& score : scores) {
        SCOPED_TRACE("docs/language.md:" + std::to_string(score.line) + "\n" + score.text);
        const ScoreAnalysis analysis = analyzeScore(score.text);
        if (!analysis.map) {
            continue;  // an example of an error; the docs checker sees to those
        }
        std::vector<std::string> codes;
        for (const ScoreDiagnostic& found : analysis.diagnostics) {
            const std::string code = "W" + std::to_string(found.code);
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
                codes.push_back(code);  // each code once, in the order first found
            }
        }
        EXPECT_EQ(codes, score.warnings);
        shown.insert(score.warnings.begin(), score.warnings.end());
    }
    // The list of warnings shows each as a score, but W1: a score whose bar
    // label swallows its ")" is refused by the docs checker, so that one is
    // shown as text.
    EXPECT_EQ(shown, (std::set<std::string>{"W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9", "W10",
                                            "W11", "W12", "W13", "W14"}));
}

}  // namespace
}  // namespace quintora
