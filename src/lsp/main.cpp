// quintora-lsp: the language server, over standard input and output as an
// editor starts it.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "lsp/language_server.h"
#include "lsp/server_loop.h"
#include "lsp/standard_streams.h"

namespace {

void logLine(std::string_view line) {
    std::string out = "quintora-lsp: ";
    out += line;
    out += '\n';
    std::fputs(out.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Editors pass --stdio; standard input and output are all it speaks.
        if (std::strcmp(argv[i], "--stdio") != 0) {
            logLine(std::string("unknown argument ") + argv[i] +
                    ": the server takes none (or --stdio) and talks on standard input and output");
            return 1;
        }
    }
    quintora::prepareStandardStreams();
    quintora::LanguageServer server(logLine);
    quintora::StandardInput input;
    quintora::StandardOutput output;
    return quintora::runLanguageServer(server, input, output, logLine);
}
