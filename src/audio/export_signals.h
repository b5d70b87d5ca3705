#pragma once

namespace quintora {

// quintora-export's signal handling, which the player's terminal handling
// does not share: the one file being written under a temporary name is kept
// where a signal handler can reach it, so that an export ended by a signal
// leaves no half-written file behind. One file at a time: the export writes
// one. One platform file implements it.

// `path` (UTF-8) is the file to remove should the process be ended now; replaces
// any earlier one. A path too long to keep is not kept.
void noteUnfinishedFile(const char* path);

// Nothing to remove any more: the file was renamed into place or removed.
void forgetUnfinishedFile();

// Set up once at the export's start. Every signal whose default action ends
// the process (Ctrl-C, Ctrl-\, a kill, a timer, a fault; SIGKILL aside, which
// no handler sees) removes the unfinished file, then ends the process by
// the same signal, as it would have without the handler, with a core dump
// where that is its default (a signal that was ignored when the program
// started stays ignored). SIGPIPE is ignored: standard output closing early
// (`quintora-export a.qnt a.wav | head -1`) then fails a console write
// instead of killing the export, whose job, the file, is done in full.
void setUpExportSignals();

}  // namespace quintora
