#pragma once

#include <cstdint>
#include <string>

#include "audio/result.h"

namespace quintora {

// The file a sound is written to, as the system sees it: a descriptor to
// write through, and what finishing or giving up does to the name. One
// platform file implements it.
//
// A regular file (or a name that does not exist yet) is written under a
// temporary name in the same folder and renamed over the name only when it
// is finished, so that until then, and after any failure, what was there
// stays. The file it replaces passes on its mode and, where the system
// allows, its owner; a symlink is written through, to the file it names. A device that can seek
// (/dev/null) is written in place: it is never replaced.
class OutputFile {
public:
    OutputFile() = default;
    // Not finished: discard().
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "cannot write PATH: why" when the name alone shows that `path` can take
    // no sound file (on Windows a device: CON, NUL, COM1, \\.\...), for
    // refusing it before any work; empty when open() is to tell.
    static std::string refusedName(const std::string& path);

    // Whether `path` names a device (on Linux an existing one, links
    // followed: /dev/null; on Windows a device name: NUL, CON, \\.\...),
    // which takes no files named after it.
    static bool namesDevice(const std::string& path);

    // The name that opening `path` creates: Windows drops trailing dots and
    // spaces ("a.flac." makes a.flac). The kind of sound file is chosen by it.
    static std::string createdName(const std::string& path);

    // Before a call that writes through descriptor(): forgets the system's
    // last error on this thread, so that a failure is told by its own.
    static void clearSystemError();

    // Why the system failed the last write on this thread, in its plain
    // words; empty when it said nothing (the library that wrote then has
    // its own words).
    static std::string systemErrorText();

    // Opens `path` for writing. An error saying why for a person when it
    // cannot or must not be written: a folder, a pipe or a terminal
    // (a sound file's header is finished at its start once the sound is
    // written, which needs a file that can seek), or the same file as `keep`
    // (the score the sound is made from) under any name. Nothing is created
    // before every check has passed.
    Status open(const std::string& path, const std::string& keep = {});

    // The descriptor to write through; valid after a successful open().
    int descriptor() const { return descriptor_; }

    // Starts handing the first `bytes` written to the disk, in large steps,
    // without waiting for it: a long export then does not pile up
    // gigabytes of unwritten pages. Its result does not matter.
    void startWriteBack(std::uint64_t bytes);

    // Closes the descriptor and puts the file in place of its name. An error
    // when either failed; the name then keeps what it had.
    Status finish();

    // Gives up: closes the descriptor and removes a temporary file. Safe to
    // call at any time, and more than once.
    void discard();

private:
    Status openInPlace();
    Status openTemporary();
    // Gives up (discard()) with "cannot write PATH: why".
    Error fail(std::string why);

    std::string path_;  // as given, for messages
    std::string tempPath_;
    std::string finalPath_;  // what the temporary file is renamed to
    int descriptor_ = -1;
    std::uint64_t bytesFlushed_ = 0;
};

}  // namespace quintora
