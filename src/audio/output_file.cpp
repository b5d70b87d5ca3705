#include "audio/output_file.h"

#include <utility>

// What the export's file does the same on every system; the rest is in the
// platform's output_file_*.cpp.
namespace quintora {

OutputFile::~OutputFile() {
    discard();
}

Error OutputFile::fail(std::string why) {
    discard();
    return deviceError("cannot write " + path_ + ": " + std::move(why));
}

}  // namespace quintora
