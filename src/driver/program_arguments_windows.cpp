// The arguments from the wide command line, in UTF-8. They are split by the
// C library's own wide twin of the call that split them for `main`, so that
// they are the same arguments, quoting and all, only whole (CommandLineToArgvW
// would do too, but it brings shell32 and its start-up cost into every run).
#include "audio/windows_text.h"
#include "driver/program_arguments.h"

namespace quintora {

struct CrtStartUpInfo {
    int newMode;
};

// msvcrt.dll's, which the wide start-up code of mingw-w64 calls too; no
// header declares it.
extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv,
                                                            wchar_t*** environment, int glob,
                                                            CrtStartUpInfo* info);

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    CrtStartUpInfo info{0};
    // No wildcards expanded, as for `main`. The vectors are the C library's.
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);  // no memory: what main has
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8Text(wide[i]));
    }
    return arguments;
}

}  // namespace quintora
