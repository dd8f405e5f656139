// A language server's connection with its client.
#include "lsp/connection.h"

#include <utility>

namespace vbfmt {

// Bytes are cut into messages for the server, whose own messages go out framed through a callback
// that captures `this`, so the object must stay where it was built.
Connection::Connection(std::function<void(std::string_view)> write)
    : write_(std::move(write)), server_([this](const std::string& body) { write_(framedMessage(body)); }) {}

bool Connection::receive(std::string_view bytes) {
  reader_.feed(bytes);
  // One chunk may complete several messages or none, so this drains the reader; an unfinished
  // message waits there for the next call.
  while (!server_.exited()) {
    MessageReader::Event event = reader_.next();
    if (event.kind == MessageReader::Event::Kind::kNone) break;
    if (event.kind == MessageReader::Event::Kind::kProblem) {
      server_.logProblem(event.text);
    } else {
      server_.receive(event.text);
    }
  }
  return !server_.exited();
}

int Connection::end() {
  if (reader_.midMessage()) server_.logProblem("the input ended inside a message");
  // Any nonzero server status becomes 1, whereas exitStatus() passes it on unchanged.
  return server_.exitStatus() == 0 ? 0 : 1;
}

}  // namespace vbfmt
