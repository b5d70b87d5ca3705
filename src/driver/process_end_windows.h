#pragma once

namespace quintora {

// Ends the process at once with `status`, without waiting on any thread of
// it, after writing out what the C library holds for the standard streams.
// For a process whose sound system stopped answering: some of its threads
// wait inside that system, and a normal end would wait on them.
//
// Inside wine on Linux the process ends as a Linux process ends (exit_group),
// with the status's low byte, as wine passes a status on: wine's own
// TerminateProcess ends every other thread first, and a thread ended while
// it waits inside wine's sound driver crashes the whole process now and then
// (SIGSEGV, no status; tests/windows/terminate_while_playing.cpp shows it).
// A Windows program that started this one under wine is then told status 0.
[[noreturn]] void endProcessAtOnce(unsigned status);

}  // namespace quintora
