// The language server: the lifecycle of a session with one client, the
// documents it has open, and which handler answers each message.
#ifndef VBINDENT_LSP_SERVER_H_
#define VBINDENT_LSP_SERVER_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/document.h"
#include "lsp/protocol.h"
#include "vbfmt/settings.h"

namespace vbfmt {

class LanguageServer {
 public:
  // `send` takes each message body the server sends, in order.
  explicit LanguageServer(std::function<void(const std::string&)> send);

  // Handles one message body from the client.
  void receive(std::string_view body);

  // Tells the client, in its log, of a problem with what it sent.
  void logProblem(const std::string& problem);

  // True once the client sent exit; the status the server then exits with:
  // 0 after a shutdown request, 1 otherwise.
  bool exited() const { return exited_; }
  int exitStatus() const { return state_ == State::kShutDown ? 0 : 1; }

 private:
  enum class State { kStarting, kRunning, kShutDown };

  struct OpenDocument {
    TextDocument text;
    std::optional<std::string> path;  // for .editorconfig, if it is a file
    Json version;
  };

  void dispatch(const Json& message);
  void request(const std::string& method, const Json& params, JsonWriter& out);
  void notification(const std::string& method, const Json& params);

  Json initialize(const Json& params);
  void didOpen(const Json& params);
  void didChange(const Json& params);
  void didClose(const Json& params);
  void didChangeConfiguration(const Json& params);

  OpenDocument& document(const Json& params);
  Position checkedPosition(const OpenDocument& document, const Json& position) const;
  Settings openDocumentSettings(const OpenDocument& document, const Json& params) const;
  void publishDiagnostics(const std::string& uri, const OpenDocument& document);
  void readClientSettings(const Json& settings, Settings& into);

  void respond(const Json& id, const std::function<void(JsonWriter&)>& writeResult);
  void respondError(const Json& id, ErrorCode code, const std::string& message);
  void notify(const char* method, Json params);
  void log(int type, const std::string& message);

  std::function<void(const std::string&)> send_;
  State state_ = State::kStarting;
  bool exited_ = false;
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  Settings initialSettings_;     // from initializationOptions
  Settings configuredSettings_;  // from workspace/didChangeConfiguration, over them
  std::map<std::string, OpenDocument, std::less<>> documents_;
};

}  // namespace vbfmt

#endif  // VBINDENT_LSP_SERVER_H_
