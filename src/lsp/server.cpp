// The language server.
#include "lsp/server.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "common/text.h"
#include "lsp/diagnostics.h"
#include "lsp/formatting.h"
#include "lsp/framing.h"
#include "lsp/navigation.h"
#include "lsp/style.h"

namespace vbfmt {

using common::findFirstOf;

namespace {

// Protocol messages nest a few levels; deeper JSON is not one, and is not
// kept.
constexpr int kMaxJsonDepth = 64;

// Each value parsed takes up to 200 bytes, where its text may take 2: past
// a million, a message of 64 MiB could take gigabytes. The text of a
// document is one value, and the largest messages of a client, changes
// at many cursors, hold some ten values a change.
constexpr std::size_t kMaxValues = std::size_t{1} << 20;

// A document may grow by changes no larger than the largest message that
// could open it.
constexpr std::size_t kMaxDocument = kMaxMessageBody;

constexpr int kLogError = 1;
constexpr const char* kMalformed = "the parameters are not of the shape the method wants";
constexpr int kLogWarning = 2;

Json capabilities(PositionEncoding encoding) {
  constexpr int kIncremental = 2;
  return {
      {"positionEncoding", encoding == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", kIncremental}}},
      {"documentFormattingProvider", true},
      {"documentRangeFormattingProvider", true},
      {"documentOnTypeFormattingProvider", {{"firstTriggerCharacter", "\n"}}},
      {"foldingRangeProvider", true},
      {"documentSymbolProvider", true},
  };
}

// The encoding the client offers that the server prefers: UTF-8, which
// needs no counting, where it is offered, or else the protocol's UTF-16.
PositionEncoding encodingOffered(const Json& params) {
  const Json encodings = params.value("/capabilities/general/positionEncodings"_json_pointer, Json());
  if (encodings.is_array()) {
    for (const Json& offered : encodings) {
      if (offered == "utf-8") return PositionEncoding::kUtf8;
    }
  }
  return PositionEncoding::kUtf16;
}

bool isValidId(const Json& id) { return id.is_number_integer() || id.is_string(); }

// How deep the arrays and objects of a JSON text nest, and how many
// values it holds: itself, and each element or member, the first of its
// array or object or one after a comma. Counted in one pass over the
// bytes, before parsing: nlohmann's parser with a callback, which could
// stop at a depth itself, takes time that grows with the square of an
// array's length.
bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct JsonShape {
  int depth = 0;
  std::size_t values = 1;
};

JsonShape shapeOf(std::string_view json) {
  JsonShape shape;
  int depth = 0;
  bool inString = false;
  bool opened = false;  // nothing but blanks since a [ or {
  for (std::size_t at = 0; at < json.size(); ++at) {
    if (inString) {
      // Sixteen bytes at a time: the text of a document is one string.
      at = findFirstOf<'"', '\\'>(json, at);
      if (at < json.size() && json[at] == '\\') {
        ++at;  // the escaped byte, a quote among them
      } else {
        inString = false;
      }
      continue;
    }
    const char c = json[at];
    if (opened && !isJsonBlank(c)) {
      if (c != ']' && c != '}') ++shape.values;
      opened = false;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      shape.depth = std::max(shape.depth, ++depth);
      opened = true;
    } else if (c == ',') {
      ++shape.values;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return shape;
}

}  // namespace

LanguageServer::LanguageServer(std::function<void(const std::string&)> send) : send_(std::move(send)) {}

void LanguageServer::receive(std::string_view body) {
  const JsonShape shape = shapeOf(body);
  if (shape.depth > kMaxJsonDepth) {
    respondError(nullptr, ErrorCode::kInvalidRequest, "the message nests more than 64 deep");
    return;
  }
  if (shape.values > kMaxValues) {
    respondError(nullptr, ErrorCode::kInvalidRequest, "the message holds more than a million values");
    return;
  }
  Json message;
  try {
    message = Json::parse(body);
  } catch (const Json::parse_error& error) {
    respondError(nullptr, ErrorCode::kParseError,
                 "the message is no JSON, or no UTF-8 (at byte " + std::to_string(error.byte) + ")");
    return;
  } catch (const Json::out_of_range&) {
    respondError(nullptr, ErrorCode::kParseError, "the message holds a number too large for JSON to carry");
    return;
  }
  try {
    dispatch(message);
  } catch (const std::bad_alloc&) {
    const Json id = message.is_object() ? message.value("id", Json()) : Json();
    respondError(isValidId(id) ? id : Json(), ErrorCode::kRequestFailed, "out of memory");
  }
}

void LanguageServer::dispatch(const Json& message) {
  if (!message.is_object()) {
    respondError(nullptr, ErrorCode::kInvalidRequest, "a message must be a JSON object");
    return;
  }
  const bool hasId = message.contains("id");
  const Json id = message.value("id", Json());
  if (hasId && !isValidId(id)) {
    respondError(nullptr, ErrorCode::kInvalidRequest, "a request's id must be a number or a string");
    return;
  }
  const Json method = message.value("method", Json());
  if (!method.is_string()) {
    // A response to the server, which sends no requests, is let be.
    if (hasId && (message.contains("result") || message.contains("error"))) return;
    respondError(id, ErrorCode::kInvalidRequest, "a message needs a method");
    return;
  }
  const auto& name = method.get_ref<const std::string&>();
  const Json params = message.value("params", Json());
  if (!hasId) {
    try {
      notification(name, params);
    } catch (const RequestError& error) {
      log(kLogError, name + ": " + error.what());
    } catch (const Json::exception&) {
      log(kLogError, name + ": " + kMalformed);
    }
    return;
  }
  try {
    respond(id, [&](JsonWriter& out) { request(name, params, out); });
  } catch (const RequestError& error) {
    respondError(id, error.code(), error.what());
  } catch (const Json::exception&) {
    respondError(id, ErrorCode::kInvalidParams, kMalformed);
  }
}

void LanguageServer::request(const std::string& method, const Json& params, JsonWriter& out) {
  if (state_ == State::kStarting) {
    if (method == "initialize") return writeJson(out, initialize(params));
    throw RequestError(ErrorCode::kServerNotInitialized, "the server is not initialized");
  }
  if (state_ == State::kShutDown) throw RequestError(ErrorCode::kInvalidRequest, "the server is shut down");
  if (method == "initialize") throw RequestError(ErrorCode::kInvalidRequest, "the server is initialized already");
  if (method == "shutdown") {
    state_ = State::kShutDown;
    return writeJson(out, nullptr);
  }
  if (method == "textDocument/formatting") {
    const OpenDocument& open = document(params);
    return writeFormattingEdits(out, open.text, openDocumentSettings(open, params), encoding_);
  }
  if (method == "textDocument/rangeFormatting") {
    const OpenDocument& open = document(params);
    const Json& range = objectMember(params, "range");
    const Position start = checkedPosition(open, range.value("start", Json()));
    const Position end = checkedPosition(open, range.value("end", Json()));
    if (end.line < start.line || (end.line == start.line && end.character < start.character)) {
      throw RequestError(ErrorCode::kInvalidParams, "a range that ends before it starts");
    }
    return writeRangeFormattingEdits(out, open.text, openDocumentSettings(open, params), start, end, encoding_);
  }
  if (method == "textDocument/onTypeFormatting") {
    const OpenDocument& open = document(params);
    const Position position = checkedPosition(open, params.value("position", Json()));
    if (member<std::string>(params, "ch") != "\n") return writeJson(out, Json::array());
    return writeJson(out, onTypeEdits(open.text, openDocumentSettings(open, params), position, encoding_));
  }
  if (method == "textDocument/foldingRange") return writeFoldingRanges(out, document(params).text);
  if (method == "textDocument/documentSymbol") return writeDocumentSymbols(out, document(params).text, encoding_);
  throw RequestError(ErrorCode::kMethodNotFound, "no such method: " + method);
}

void LanguageServer::notification(const std::string& method, const Json& params) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize and after shutdown, notifications are dropped.
  if (state_ != State::kRunning) return;
  if (method == "textDocument/didOpen") {
    didOpen(params);
  } else if (method == "textDocument/didChange") {
    didChange(params);
  } else if (method == "textDocument/didClose") {
    didClose(params);
  } else if (method == "workspace/didChangeConfiguration") {
    didChangeConfiguration(params);
  }
  // Others, $/cancelRequest among them, need nothing: every request is
  // answered before the next message is read.
}

Json LanguageServer::initialize(const Json& params) {
  encoding_ = encodingOffered(params);
  readClientSettings(params.value("initializationOptions", Json()), initialSettings_);
  state_ = State::kRunning;
  return {{"capabilities", capabilities(encoding_)}, {"serverInfo", {{"name", "vbfmt"}, {"version", VBFMT_VERSION}}}};
}

void LanguageServer::didOpen(const Json& params) {
  const Json& item = objectMember(params, "textDocument");
  const auto uri = member<std::string>(item, "uri");
  OpenDocument open{TextDocument(member<std::string>(item, "text")), pathOfUri(uri), item.value("version", Json())};
  const auto [at, added] = documents_.insert_or_assign(uri, std::move(open));
  publishDiagnostics(uri, at->second);
}

void LanguageServer::didChange(const Json& params) {
  OpenDocument& open = document(params);
  const auto uri = member<std::string>(objectMember(params, "textDocument"), "uri");
  const Json& changes = params.at("contentChanges");
  if (!changes.is_array()) throw RequestError(ErrorCode::kInvalidParams, "'contentChanges' must be an array");
  for (const Json& change : changes) {
    auto text = member<std::string>(change, "text");
    if (!change.contains("range")) {
      open.text = TextDocument(std::move(text));
      continue;
    }
    const Json& range = objectMember(change, "range");
    const ChangeMade made = applyChange(open.text, positionFrom(range.value("start", Json())),
                                        positionFrom(range.value("end", Json())), text, encoding_, kMaxDocument);
    if (made == ChangeMade::kTooLarge) {
      // Never held: the server stays within a few times 64 MiB a document.
      documents_.erase(uri);
      notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
      const char* const closed =
          ": a change would make the document larger than 64 MiB; it is closed until opened again";
      throw RequestError(ErrorCode::kRequestFailed, uri + closed);
    }
    if (made == ChangeMade::kAtEnd) log(kLogWarning, uri + ": a change past the end of the document, made at its end");
    if (made == ChangeMade::kRefused) {
      throw RequestError(ErrorCode::kInvalidParams,
                         "a change whose range ends before it starts; the document may "
                         "now differ from the editor's");
    }
  }
  open.version = objectMember(params, "textDocument").value("version", Json());
  publishDiagnostics(uri, open);
}

void LanguageServer::didClose(const Json& params) {
  const auto uri = member<std::string>(objectMember(params, "textDocument"), "uri");
  if (documents_.erase(uri) == 0) throw RequestError(ErrorCode::kInvalidParams, "the document is not open: " + uri);
  notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

void LanguageServer::didChangeConfiguration(const Json& params) {
  configuredSettings_ = {};
  readClientSettings(params.value("settings", Json()), configuredSettings_);
}

LanguageServer::OpenDocument& LanguageServer::document(const Json& params) {
  const auto uri = member<std::string>(objectMember(params, "textDocument"), "uri");
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw RequestError(ErrorCode::kInvalidParams, "the document is not open: " + uri);
  return found->second;
}

// A position of a request: on a line of the document, or at the start of
// the line after the last.
Position LanguageServer::checkedPosition(const OpenDocument& document, const Json& position) const {
  const Position checked = positionFrom(position);
  const std::size_t lines = document.text.lineCount();
  if (checked.line < lines || (checked.line == lines && checked.character == 0)) return checked;
  throw RequestError(ErrorCode::kInvalidParams, "a position past the end of the document");
}

Settings LanguageServer::openDocumentSettings(const OpenDocument& document, const Json& params) const {
  Settings client = initialSettings_;
  overlay(client, configuredSettings_);
  return documentSettings(document.path, client, requestSettings(params.value("options", Json())));
}

void LanguageServer::publishDiagnostics(const std::string& uri, const OpenDocument& document) {
  Settings settings;
  try {
    settings = openDocumentSettings(document, Json::object());
  } catch (const RequestError&) {
    // An .editorconfig that cannot be read fails each formatting request;
    // the lines are told of under the client's settings meanwhile.
    settings = initialSettings_;
    overlay(settings, configuredSettings_);
  }
  Json params = {{"uri", uri}, {"diagnostics", diagnosticsOf(document.text, uri, settings, encoding_)}};
  if (document.version.is_number_integer()) params["version"] = document.version;
  notify("textDocument/publishDiagnostics", std::move(params));
}

void LanguageServer::readClientSettings(const Json& settings, Settings& into) {
  std::vector<std::string> problems;
  into = clientSettings(settings, problems);
  for (const std::string& problem : problems) log(kLogWarning, problem);
}

void LanguageServer::logProblem(const std::string& problem) { log(kLogError, problem); }

// ---- Messages out ----------------------------------------------------------------

namespace {

// Text that came in as bytes (a JSON error that quotes them) may be no
// UTF-8; it goes out with such bytes replaced.
std::string serialized(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// Written as it is made: a result may be large.
void LanguageServer::respond(const Json& id, const std::function<void(JsonWriter&)>& writeResult) {
  JsonText text;
  JsonWriter out(text);
  out.StartObject();
  out.Key("id");
  writeJson(out, id);
  out.Key("jsonrpc");
  out.String("2.0");
  out.Key("result");
  writeResult(out);
  out.EndObject();
  send_(text.take());
}

void LanguageServer::respondError(const Json& id, ErrorCode code, const std::string& message) {
  send_(serialized(
      {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", static_cast<int>(code)}, {"message", message}}}}));
}

void LanguageServer::notify(const char* method, Json params) {
  send_(serialized({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

void LanguageServer::log(int type, const std::string& message) {
  notify("window/logMessage", {{"type", type}, {"message", message}});
}

}  // namespace vbfmt
