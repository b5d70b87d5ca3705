// quintora-text-mode-check FILE...: for each file, whether the score text
// that the Windows loader makes (the C library reading in text mode) is the
// one that the loader's own conversion makes of the file's raw bytes. Prints
// "same FILE" or "differs FILE at OFFSET"; the status is 1 when any differs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver/score_text.h"

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(file),
                                            std::istreambuf_iterator<char>()};
        const std::vector<std::uint8_t> own = quintora::makeScoreText(raw);
        const quintora::Result<std::vector<std::uint8_t>> result = quintora::loadScoreText(argv[i]);
        if (!result) {
            std::printf("differs %s: %s\n", argv[i], result.error().detail.c_str());
            status = 1;
            continue;
        }
        const std::vector<std::uint8_t>& loaded = result.value();
        std::size_t at = 0;
        while (at < own.size() && at < loaded.size() && own[at] == loaded[at]) {
            ++at;
        }
        if (at == own.size() && at == loaded.size()) {
            std::printf("same %s\n", argv[i]);
        } else {
            std::printf("differs %s at %zu\n", argv[i], at);
            status = 1;
        }
    }
    return status;
}
