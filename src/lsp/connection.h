// A language server's connection with its client: the bytes the client
// sends, cut into messages for the server, and the server's messages
// framed for the client. Knows nothing of where the bytes come from.
#ifndef VBINDENT_LSP_CONNECTION_H_
#define VBINDENT_LSP_CONNECTION_H_

#include <functional>
#include <string>
#include <string_view>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace vbfmt {

class Connection {
 public:
  // `write` takes each framed message, in order.
  explicit Connection(std::function<void(std::string_view)> write);

  // Handles `bytes` from the client. Returns false once the client has
  // sent exit; what followed it is not read.
  bool receive(std::string_view bytes);

  // The client's input has ended; returns the exit status.
  int end();

  // The status after exit.
  int exitStatus() const { return server_.exitStatus(); }

 private:
  std::function<void(std::string_view)> write_;
  MessageReader reader_;
  LanguageServer server_;
};

}  // namespace vbfmt

#endif  // VBINDENT_LSP_CONNECTION_H_
