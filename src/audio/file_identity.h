#pragma once

#include <string>

namespace quintora {

// Whether two names reach one file that exists: a hard link, a symlink,
// "./song.qnt", and on Windows another case (SONG.QNT) or the full path
// (Z:/music/song.qnt). What refuses to write over the score, in the export
// and the player alike. One platform file defines it.
bool isSameFile(const std::string& one, const std::string& other);

}  // namespace quintora
