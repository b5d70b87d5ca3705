#pragma once

namespace quintora {

// The one file that a program is writing under a temporary name, kept where
// a signal handler can reach it, so that a program ended by a signal leaves
// no half-written file behind. One at a time: the export writes one file.
// One platform file implements it.

// `path` is the file to remove should the process be ended now; replaces
// any earlier one. A path too long to keep is not kept.
void noteUnfinishedFile(const char* path);

// Nothing to remove any more: the file was renamed into place or removed.
void forgetUnfinishedFile();

// quintora-export's handling of signals, set up once at its start: SIGINT,
// SIGTERM and SIGHUP remove the unfinished file, then end the process by the
// same signal, as they would have without the handler (a signal that was
// ignored when the program started stays ignored).
void removeUnfinishedFileOnSignals();

}  // namespace quintora
