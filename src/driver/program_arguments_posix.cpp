// The arguments as the system gave them: a file name is its bytes.
#include "driver/program_arguments.h"

namespace quintora {

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace quintora
