#include "compiler/compile_error.h"

namespace quintora {

const char* describe(CompileErrorCode code) {
    for (const CompileErrorInfo& info : compileErrorTable) {
        if (info.code == code) {
            return info.description;
        }
    }
    return "error in the score";
}

}  // namespace quintora
