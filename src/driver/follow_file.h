#pragma once

#include <string>
#include <string_view>

#include "audio/result.h"

namespace quintora {

// The file the follow stream goes to, written in place while a reader
// follows it: a file (emptied first), a named pipe, a terminal. A failure's
// detail is the system's reason alone, in the export's words, for the
// caller's line. One platform file defines it.
class FollowFile {
public:
    FollowFile() = default;
    ~FollowFile();

    FollowFile(const FollowFile&) = delete;
    FollowFile& operator=(const FollowFile&) = delete;

    // Creates or empties `path`; a named pipe waits here for its reader.
    Status open(const std::string& path);

    // All of `bytes`, or why not: the reader of a pipe has gone (no signal
    // ends the program for it), the disk is full.
    Status write(std::string_view bytes);

private:
    int descriptor_ = -1;
};

}  // namespace quintora
