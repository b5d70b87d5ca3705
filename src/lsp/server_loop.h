#pragma once

#include "lsp/byte_stream.h"
#include "lsp/language_server.h"

namespace quintora {

// Reads framed messages from `input` and hands them to `server`, sending
// what it answers to `output`, until "exit" or the end of the input. Returns
// the exit status: the server's after "exit"; at the end of the input (the
// client went away) or when the output is gone, 0 if "shutdown" came before
// and 1 otherwise.
int runLanguageServer(LanguageServer& server, ByteSource& input, ByteSink& output,
                      const LanguageServer::Log& log);

}  // namespace quintora
