#include "lsp/server_loop.h"

#include <utility>

#include "lsp/message_framing.h"

namespace quintora {

int runLanguageServer(LanguageServer& server, ByteSource& input, ByteSink& output,
                      const LanguageServer::Log& log) {
    MessageReader reader(input);
    for (;;) {
        Frame frame = reader.next();
        switch (frame.kind) {
            case FrameKind::End:
                if (log && !server.shutdownRequested()) {
                    log("the client closed the connection without \"shutdown\" and \"exit\"");
                }
                return server.exitStatus();
            case FrameKind::BadHeader:
                if (log) {
                    log("a message without a valid Content-Length header was skipped");
                }
                continue;
            case FrameKind::TwoLengths:
                if (log) {
                    log("a message with two Content-Length headers that differ was skipped");
                }
                continue;
            case FrameKind::Overlong:
                if (log) {
                    log("a message whose Content-Length is larger than its body was skipped: "
                        "the next message's header came inside it");
                }
                continue;
            case FrameKind::TooLarge:
                if (log) {
                    log("a message larger than 64 MiB was skipped");
                }
                continue;
            case FrameKind::Message:
                break;
        }
        server.receive(std::move(frame.body));
        for (const std::string& body : server.takeOutgoing()) {
            if (!output.write(frameMessage(body))) {
                if (log) {
                    log("the client's input is closed: stopping");
                }
                return server.exitStatus();
            }
        }
        if (server.exited()) {
            return server.exitStatus();
        }
    }
}

}  // namespace quintora
