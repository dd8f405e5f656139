// vbfmt --lsp through pipes, as an editor runs it: a table of sessions,
// each the messages a client sends and the messages and exit status it
// must get back, in order; bad input of every kind among them. Then the
// formatting it sends, applied, set against the command line's.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp_edits.h"
#include "support.h"
#include "vbfmt/settings.h"

namespace vbfmt {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// ---- Messages ------------------------------------------------------------------

std::string frame(std::string_view body) {
  // size() counts bytes, as Content-Length does, so a body with characters outside ASCII needs no
  // other count.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// dump() throws on a string that is not UTF-8, so messages built here can carry valid text only;
// broken bodies go through Sent::body or Sent::raw.
std::string framed(const Json& message) { return frame(message.dump()); }

// Null params leave the member out altogether instead of sending it as null.
Json request(int id, const char* method, Json params = nullptr) {
  Json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  return message;
}

// Without an id JSON-RPC takes the message for a notification, which gets no response; what the
// server has to say about one comes as another notification.
Json notification(const char* method, Json params = nullptr) {
  Json message = {{"jsonrpc", "2.0"}, {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  return message;
}

// A null value still writes the "result" member, which is what an answer to shutdown needs.
Json result(int id, Json value) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(value)}}; }

// The id is JSON and not an int, since an answer to a message whose id could not be read has a
// null id, and a client may use strings.
Json error(Json id, int code, const char* message) {
  return {{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"error", {{"code", code}, {"message", message}}}};
}

Json logMessage(int type, const std::string& message) {
  return notification("window/logMessage", {{"type", type}, {"message", message}});
}

// The first four codes are JSON-RPC's own; the two after them are added by the language server
// protocol.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kNotInitialized = -32002;
constexpr int kRequestFailed = -32803;
// These two are message types for window/logMessage, not error codes like those above.
constexpr int kError = 1;
constexpr int kWarning = 2;

// The document that the helpers below use unless told otherwise. It is no file: URI, so the
// sessions about .editorconfig pass one of their own.
const char* const kUri = "untitled:Module1";

// Sent with id 0, by which check() knows the response again; other requests in a session should
// use other ids.
Json initialize(Json capabilities = Json::object(), Json options = nullptr) {
  Json params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", std::move(capabilities)}};
  // Left out when null, so that a session without options sends no empty ones.
  if (!options.is_null()) params["initializationOptions"] = std::move(options);
  return request(0, "initialize", std::move(params));
}

Json initialized() { return result(0, nullptr); }  // stands for the initialize response, checked elsewhere

// The version comes back in the diagnostics for this text, which is why published() also defaults
// to 1.
Json open(const std::string& text, const std::string& uri = kUri, int version = 1) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "vb"}, {"version", version}, {"text", text}}}});
}

Json document(const std::string& uri = kUri) { return {{"uri", uri}}; }

Json position(std::size_t line, std::size_t character) { return {{"line", line}, {"character", character}}; }

Json range(std::size_t line, std::size_t character, std::size_t endLine, std::size_t endCharacter) {
  return {{"start", position(line, character)}, {"end", position(endLine, endCharacter)}};
}

Json edit(Json where, const char* text) { return {{"range", std::move(where)}, {"newText", text}}; }

Json spaces(int tabSize = 4) { return {{"tabSize", tabSize}, {"insertSpaces", true}}; }

Json formatting(int id, Json options = spaces(), const std::string& uri = kUri) {
  return request(id, "textDocument/formatting", {{"textDocument", document(uri)}, {"options", std::move(options)}});
}

// For faults with no opening line to point at. Messages are compared whole, so a
// relatedInformation member too many or too few fails the session.
Json diagnostic(Json where, const char* message) {
  return {{"range", std::move(where)}, {"severity", 1}, {"source", "vbfmt"}, {"message", message}};
}

// `opened` is the range of the line that opened the block, in the same document as the fault.
Json diagnostic(Json where, const char* message, Json opened, const std::string& uri = kUri) {
  Json found = diagnostic(std::move(where), message);
  // Json::array is spelled out because the protocol wants a list here even for one location.
  found["relatedInformation"] =
      Json::array({{{"location", {{"uri", uri}, {"range", std::move(opened)}}}, {"message", "the block opened here"}}});
  return found;
}

// Lists of messages, edits and diagnostics are vectors: a braced list of
// one JSON value is that value, not an array of it, to some compilers.
Json published(const std::vector<Json>& diagnostics = {}, int version = 1, const std::string& uri = kUri) {
  // With no arguments this is the answer to open() for a text without faults: an empty list,
  // version 1. An empty list has to be sent too, as it takes away the faults shown before.
  return notification("textDocument/publishDiagnostics",
                      {{"uri", uri}, {"diagnostics", diagnostics}, {"version", version}});
}

Json edits(const std::vector<Json>& list) { return list; }
Json changes(const std::vector<Json>& list) { return list; }

Json cleared(const std::string& uri = kUri) {
  // Unlike published() this has no version, since the document is no longer open when it is sent.
  return notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

// The id 99 keeps clear of the small ids that sessions give their own requests. shutDown() is the
// answer to it and must be given the same id.
Json shutdown(int id = 99) { return request(id, "shutdown"); }
Json shutDown(int id = 99) { return result(id, nullptr); }
Json exitNow() { return notification("exit"); }

// ---- Running sessions ---------------------------------------------------------------

// What a session sends: a message, or bytes as they stand.
struct Sent {
  // Implicit, so that a row can list JSON messages and string literals side by side.
  Sent(Json message) : message(std::move(message)) {}  // NOLINT(google-explicit-constructor): tables read better
  // A literal is sent as it stands, with no header added, and ends at its first NUL; raw() takes a
  // std::string for bytes built at run time.
  Sent(const char* raw) : bytes(raw) {}                // NOLINT(google-explicit-constructor)
  static Sent raw(std::string bytes) {
    // Going through the literal constructor leaves `message` null, the sign by which check() sends
    // `bytes`.
    Sent sent("");
    sent.bytes = std::move(bytes);
    return sent;
  }
  // A message body as it stands, framed.
  static Sent body(std::string_view text) { return raw(frame(text)); }

  // Because null marks raw bytes, a message that is JSON null itself could only be sent as
  // body("null").
  Json message;  // null for bytes
  std::string bytes;
};

// An aggregate filled in the order of its members, so the tables depend on that order. Status and
// files may be left out at the end of a row.
struct Session {
  const char* name;
  std::vector<Sent> in;
  // Everything the server sends has to be listed, diagnostics and log messages included, in the
  // order sent.
  std::vector<Json> out;  // the initialize response, if any, as initialized()
  // The rows that never send shutdown expect 1, whether they end by exit or by the end of the
  // input; after shutdown it is 0.
  int status = 0;
  // Names relative to the folder, each with its content.
  std::vector<std::pair<std::string, std::string>> files = {};  // made in the folder first
};

// The messages in `bytes`, which must be well framed.
std::vector<Json> messagesIn(std::string_view bytes) {
  // Takes one frame after another off the front of the view. A frame without a proper header ends
  // the loop, as nothing tells where the next would begin; the messages before it are still
  // returned.
  std::vector<Json> messages;
  while (!bytes.empty()) {
    const std::size_t headerEnd = bytes.find("\r\n\r\n");
    // An EXPECT does not leave the function, and an ASSERT cannot be used in one that returns a
    // value, so the two conditions are tested again below to break out.
    EXPECT_NE(headerEnd, std::string_view::npos) << bytes;
    EXPECT_TRUE(bytes.starts_with("Content-Length: ")) << bytes;
    if (headerEnd == std::string_view::npos || !bytes.starts_with("Content-Length: ")) break;
    // 16 is the length of "Content-Length: ". With "Content-Length: 42" the header ends at 18, and
    // the two characters between are the number.
    const std::size_t size = std::stoul(std::string(bytes.substr(16, headerEnd - 16)));
    // parse() throws when the size cuts a body short or takes in part of the next frame, so a
    // wrong Content-Length cannot go unnoticed here.
    messages.push_back(Json::parse(bytes.substr(headerEnd + 4, size)));
    // 4 is the length of the "\r\n\r\n" after the header.
    bytes.remove_prefix(headerEnd + 4 + size);
  }
  return messages;
}

// The file: URI of `path`, as an editor sends it: file:///tmp/x, and on
// Windows file:///C:/Users/x.
std::string fileUriOf(const fs::path& path) {
  // A Windows path starts with its drive letter and needs the third slash added, where other paths
  // bring their own. Nothing is percent-encoded, so the folder's path goes in as it is.
  return kWindows ? "file:///" + path.generic_string() : "file://" + path.string();
}

// Replaces, in the JSON text `text`, each {uri} by the file: URI of the
// folder `dir`, {localhost-uri} and {FILE-uri} by other spellings of it
// (file://localhost/..., FILE:///...), and each {dir} and {/} by `dir` and
// the separator of paths, as strings in JSON are written.
std::string inFolder(std::string text, const fs::path& dir) {
  // Two backslashes on Windows, since the text it goes into is JSON already written out, where one
  // backslash is written as two.
  const std::string separator = kWindows ? "\\\\" : "/";
  // dump() escapes the path and puts quotes around it. The quotes are cut off again below, as
  // {dir} stands inside a string that has its own.
  const std::string path = Json(dir.string()).dump();
  const std::string uri = fileUriOf(dir);
  for (const auto& [mark, by] : {std::pair<std::string, std::string>{"{uri}", uri},
                                 {"{localhost-uri}", "file://localhost" + uri.substr(7)},
                                 {"{FILE-uri}", "FILE" + uri.substr(4)},
                                 {"{dir}", path.substr(1, path.size() - 2)},
                                 {"{/}", separator}}) {
    // The search goes on behind the text just put in, so a path that happens to contain the mark
    // is not replaced over and over.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
      text.replace(at, mark.size(), by);
    }
  }
  return text;
}

// gtest makes a fixture for each test, so each test has a folder of its own, while the sessions of
// one table share it and each run a new server in it.
class LspSessionTest : public ::testing::Test {
 protected:
  // Runs vbfmt --lsp in the folder on what `session` sends; checks what it
  // sends back, and how it ends.
  void check(const Session& session) {
    const fs::path& dir = dir_;
    // Files written for one session stay there for the later ones of the same test. A row that
    // needs another .editorconfig must write it, as several rows in StyleFromEveryPlace do.
    for (const auto& [name, content] : session.files) writeBytes(dir_ / name, content);
    std::string input;
    for (const Sent& sent : session.in) {
      // The marks are replaced before the message is framed, so that Content-Length counts the
      // real paths. Bytes sent as they stand keep any mark unreplaced.
      input += sent.message.is_null() ? sent.bytes : frame(inFolder(sent.message.dump(), dir));
    }
    // The input is made up in full before the server starts, so no message in a table can depend
    // on an answer. The time limit is 10 seconds, or 60 where kSanitized holds.
    const Outcome outcome = runProgram({.binary = VBFMT_BINARY,
                                        .args = {"--lsp"},
                                        .folder = dir_,
                                        .input = input,
                                        .timeout = std::chrono::milliseconds(kSanitized ? 60000 : 10000)});
    std::vector<Json> got = messagesIn(outcome.out);
    // The initialize response is checked on its own; a table names it only.
    for (Json& message : got) {
      // Id 0 alone does not do: the refusal of a second initialize has it too, but carries an
      // error and no capabilities, and must be compared as it came.
      if (message.value("id", Json()) == 0 && message.contains("result") && message["result"].is_object() &&
          message["result"].contains("capabilities")) {
        message = initialized();
      }
    }
    std::vector<Json> expected;
    // The expected messages go through the same replacement, so URIs and paths in them can be
    // written with marks as well.
    for (const Json& message : session.out) expected.push_back(Json::parse(inFolder(message.dump(), dir)));
    // Status and stderr are checked before the messages and without stopping, so that a server
    // that died early shows how it ended.
    EXPECT_EQ(outcome.status, session.status) << session.name;
    // Whatever the server has to report goes to the client as a message; stderr stays empty even
    // for bad input.
    EXPECT_EQ(outcome.err, "") << session.name;
    // The loop below indexes both lists by one count, so unequal sizes must stop here. ASSERT
    // leaves check() alone, and the next session of the table still runs.
    ASSERT_EQ(got.size(), expected.size()) << session.name << "\n" << Json(got).dump(1);
    for (std::size_t i = 0; i < got.size(); ++i) {
      // JSON objects compare by their members whatever their order, but lists by position: the
      // order of edits and diagnostics is part of what is checked.
      EXPECT_EQ(got[i], expected[i]) << session.name << ", message " << i << ":\n"
                                     << got[i].dump(1) << "\nexpected\n"
                                     << expected[i].dump(1);
    }
  }

  ScratchFolder scratch_{"vbfmt-lsp"};
  // Set from scratch_, which must therefore be declared first.
  fs::path dir_ = scratch_.path();
};

// A module whose last line leaves its blocks open, as while it is typed.
const char* const kTyping = "Sub A()\n    If a Then\n    x = 1\n";

// ---- The table --------------------------------------------------------------------

TEST_F(LspSessionTest, Lifecycle) {
  // Requests out of turn get an error, with one code before initialize and another after shutdown,
  // while notifications out of turn vanish: the open() in those rows brings no diagnostics. A
  // shutdown decides the exit status even if the input then ends without exit. Responses that come
  // in are ignored, and a string id comes back as a string.
  const Session sessions[] = {
      {"shutdown and exit end with status 0",
       {initialize(), notification("initialized", Json::object()), shutdown(), exitNow()},
       {initialized(), shutDown()},
       0},
      {"exit without shutdown ends with status 1", {initialize(), exitNow()}, {initialized()}, 1},
      {"the end of the input without exit ends with status 1", {initialize()}, {initialized()}, 1},
      {"shutdown, then the end of the input", {initialize(), shutdown()}, {initialized(), shutDown()}, 0},
      {"nothing but exit", {exitNow()}, {}, 1},
      {"what follows exit is not read",
       {initialize(), shutdown(), exitNow(), formatting(1)},
       {initialized(), shutDown()}},
      {"a request before initialize, and notifications dropped",
       {formatting(1), open("x\n"), initialize(), shutdown(), exitNow()},
       {error(1, kNotInitialized, "the server is not initialized"), initialized(), shutDown()}},
      {"requests after shutdown, notifications dropped",
       {initialize(), shutdown(), formatting(1), open("x\n"), request(2, "shutdown"), exitNow()},
       {initialized(), shutDown(), error(1, kInvalidRequest, "the server is shut down"),
        error(2, kInvalidRequest, "the server is shut down")}},
      {"initialize twice",
       {initialize(), initialize(), exitNow()},
       {initialized(), error(0, kInvalidRequest, "the server is initialized already")},
       1},
      {"unknown methods; cancel and other notifications need no answer",
       {initialize(), request(1, "textDocument/hover", {{"textDocument", document()}}),
        notification("$/cancelRequest", {{"id", 1}}), notification("workspace/didChangeWatchedFiles"),
        notification("$/setTrace", {{"value", "off"}}), request(2, "$/unknown"), shutdown(), exitNow()},
       {initialized(), error(1, kMethodNotFound, "no such method: textDocument/hover"),
        error(2, kMethodNotFound, "no such method: $/unknown"), shutDown()}},
      {"string ids, and responses to requests never sent",
       {initialize(), Json::parse(R"({"jsonrpc":"2.0","id":"a","method":"shutdown"})"),
        Json::parse(R"({"jsonrpc":"2.0","id":7,"result":null})"), exitNow()},
       {initialized(), {{"jsonrpc", "2.0"}, {"id", "a"}, {"result", nullptr}}}},
  };
  for (const Session& session : sessions) check(session);
}

// Here the response to initialize is compared whole, as check() puts initialized() in its place
// everywhere else.
TEST_F(LspSessionTest, InitializeAnswersWhatTheServerOffers) {
  for (const bool utf8 : {false, true}) {
    // utf-32 comes first in the client's list and utf-8 before utf-16, so a server that took the
    // first name, or knew only its default, would fail. A client that offers nothing gets utf-16,
    // the protocol's default.
    const Json capabilities =
        utf8 ? Json{{"general", {{"positionEncodings", {"utf-32", "utf-8", "utf-16"}}}}} : Json::object();
    const Outcome outcome = runProgram(
        {.binary = VBFMT_BINARY, .args = {"--lsp"}, .folder = dir_, .input = framed(initialize(capabilities))});
    const std::vector<Json> got = messagesIn(outcome.out);
    ASSERT_EQ(got.size(), 1U);
    // In textDocumentSync, 2 is the protocol's number for incremental changes; a change without a
    // range, with the whole text, is still taken, as the sessions on documents show.
    const Json expected = result(0, {{"capabilities",
                                      {{"positionEncoding", utf8 ? "utf-8" : "utf-16"},
                                       {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                                       {"documentFormattingProvider", true},
                                       {"documentRangeFormattingProvider", true},
                                       {"documentOnTypeFormattingProvider", {{"firstTriggerCharacter", "\n"}}},
                                       {"foldingRangeProvider", true},
                                       {"documentSymbolProvider", true}}},
                                     {"serverInfo", {{"name", "vbfmt"}, {"version", VBFMT_EXPECTED_VERSION}}}});
    EXPECT_EQ(got[0], expected) << got[0].dump(1);
  }
}

TEST_F(LspSessionTest, DocumentsAndDiagnostics) {
  const char* const broken = "Sub A()\n  For i = 1 To 2\nEnd If\nNext\nEnd Sub\n";
  // One fault only, though 'Next' and 'End Sub' follow the wrong 'End If': neither they nor the
  // blocks they close are reported besides. The ranges leave out leading blanks, so the 'For' line
  // starts at character 2.
  const Json brokenFaults =
      Json::array({diagnostic(range(2, 0, 2, 6), "'End If' closes 'For' opened at line 2", range(1, 2, 1, 16))});
  const Session sessions[] = {
      {"open, change, close",
       {initialize(), open("Sub A()\nx\nEnd Sub\n"),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                      {"contentChanges", changes({{{"range", range(2, 0, 2, 7)}, {"text", "End Function"}}})}}),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                      {"contentChanges", changes({{{"range", range(2, 4, 2, 12)}, {"text", "Sub"}}})}}),
        notification("textDocument/didClose", {{"textDocument", document()}}), shutdown(), exitNow()},
       {initialized(), published(),
        published({diagnostic(range(0, 0, 0, 7), "'Sub' is never closed"),
                   diagnostic(range(2, 0, 2, 12), "'End Function' closes 'Sub' opened at line 1", range(0, 0, 0, 7))},
                  2),
        published({}, 3), cleared(), shutDown()}},
      {"a fault with the line that opened its block",
       {initialize(), open(broken)},
       {initialized(), published(brokenFaults)},
       1},
      {"whole text and incremental changes in one notification",
       {initialize(), open("x\n"),
        notification("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                                {"contentChanges",
                                                 {{{"text", "Do\r\nLoop\r\n"}},
                                                  {{"range", range(1, 0, 1, 4)}, {"text", "Wend"}},
                                                  {{"range", range(0, 2, 0, 2)}, {"text", " While"}}}}})},
       {initialized(), published(),
        published({diagnostic(range(0, 0, 0, 8), "'Do' is never closed"),
                   diagnostic(range(1, 0, 1, 4), "'Wend' closes 'Do' opened at line 1", range(0, 0, 0, 8))},
                  2)},
       1},
      {"every fault of the grammar, in the command line's words",
       {initialize(), open("Else\n#End If\nType T\nEnd Sub\n")},
       {initialized(), published({diagnostic(range(0, 0, 0, 4), "'Else' outside any block"),
                                  diagnostic(range(1, 0, 1, 7), "'#End If' without '#If'"),
                                  diagnostic(range(2, 0, 2, 6), "'Type' is never closed")})},
       1},
      {"lines ended by CR alone count as lines, as the protocol has it",
       {initialize(), open("x\ry\r\nLoop\n")},
       {initialized(), published({diagnostic(range(2, 0, 2, 4), "'Loop' closes no block")})},
       1},
      {"a document of lone CRs: vbfmt too reads a line at each CR",
       {initialize(), open("x\ry\rLoop\r")},
       {initialized(), published({diagnostic(range(2, 0, 2, 4), "'Loop' closes no block")})},
       1},
      {"another document is no matter",
       {initialize(), open("Loop\n", "untitled:Other"), open("x\n")},
       {initialized(), published({diagnostic(range(0, 0, 0, 4), "'Loop' closes no block")}, 1, "untitled:Other"),
        published()},
       1},
  };
  for (const Session& session : sessions) check(session);
}

TEST_F(LspSessionTest, Formatting) {
  // The length is given because the constructor from a literal alone would stop at the first NUL,
  // after "S". 18 characters of two bytes make 36. The bytes are also valid UTF-8, so JSON can
  // carry them.
  const std::string utf16le("S\0u\0b\0 \0A\0(\0)\0\n\0x\0\n\0E\0n\0d\0 \0S\0u\0b\0\n\0", 36);
  const char* const utf16Refused =
      "UTF-16LE text, by the NUL bytes in its characters; vbfmt formats only 8-bit text and UTF-8";
  const Json rangeRequest =
      request(1, "textDocument/rangeFormatting",
              {{"textDocument", document()}, {"range", range(3, 0, 5, 0)}, {"options", spaces()}});
  // Edits touch only the blanks that change: "      y" has 6 blanks and needs 8, so 2 go in at
  // character 6, and the CR LF after "x = 1  " is left alone. A byte order mark is one UTF-16
  // unit, so the blanks behind it start at character 1. An unbalanced module gets an empty list
  // for full formatting, but typing a line end still works there: 'End If' goes from 8 blanks to
  // 4, and the new line's 2 blanks become 4.
  const Session sessions[] = {
      {"small edits of leading and trailing blanks",
       {initialize(), open("Sub A()\nx = 1  \r\n  \n\t\tIf a Then\n      y\n  End If\nEnd Sub"), formatting(1)},
       {initialized(), published(),
        result(1,
               edits({edit(range(1, 0, 1, 0), "    "), edit(range(1, 5, 1, 7), ""), edit(range(2, 0, 2, 2), ""),
                      edit(range(3, 0, 3, 2), "    "), edit(range(4, 6, 4, 6), "  "), edit(range(5, 2, 5, 2), "  ")}))},
       1},
      {"a document of lone CRs: small edits of its lines",
       {initialize(), open("Sub A()\rx  \rEnd Sub\r"), formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "    "), edit(range(1, 1, 1, 3), "")}))},
       1},
      {"a byte order mark before the first line's blanks, as the command line keeps it",
       {initialize(), open("\xEF\xBB\xBF  x = 1\r\n"), formatting(1),
        request(2, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", position(1, 0)}, {"ch", "\n"}, {"options", spaces()}})},
       {initialized(), published(), result(1, edits({edit(range(0, 1, 0, 3), "")})),
        result(2, edits({edit(range(0, 1, 0, 3), "")}))},
       1},
      {"nothing to change",
       {initialize(), open("Sub A()\n    x\nEnd Sub\n"), formatting(1)},
       {initialized(), published(), result(1, Json::array())},
       1},
      {"blocks that do not balance: no edits",
       {initialize(), open("Sub A()\nx\n"), formatting(1)},
       {initialized(), published({diagnostic(range(0, 0, 0, 7), "'Sub' is never closed")}), result(1, Json::array())},
       1},
      {"a range: its lines alone, to the levels of the whole, past a fault below",
       {initialize(), open("Sub A()\nIf a Then\nx\ny\nz\nEnd If\nEnd Sub\nLoop\n"), rangeRequest},
       {initialized(), published({diagnostic(range(7, 0, 7, 4), "'Loop' closes no block")}),
        result(1, edits({edit(range(3, 0, 3, 0), "        "), edit(range(4, 0, 4, 0), "        ")}))},
       1},
      {"a range with a fault in it: no edits",
       {initialize(), open("Sub A()\nIf a Then\nx\nNext\nz\nEnd If\nEnd Sub\n"), rangeRequest},
       {initialized(),
        published({diagnostic(range(3, 0, 3, 4), "'Next' closes 'If' opened at line 2", range(1, 0, 1, 9))}),
        result(1, Json::array())},
       1},
      {"a line end typed after End If: the line moves out, the new line gets its blanks",
       {initialize(), open("Sub A()\n    If a Then\n        x = 1\n        End If\n  \n"),
        request(1, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", position(4, 2)}, {"ch", "\n"}, {"options", spaces()}})},
       {initialized(), published({diagnostic(range(0, 0, 0, 7), "'Sub' is never closed")}),
        result(1, edits({edit(range(3, 4, 3, 8), ""), edit(range(4, 2, 4, 2), "  ")}))},
       1},
      {"a line end typed in a block still open, blocks below unclosed",
       {initialize(), open(kTyping),
        request(1, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", position(3, 0)}, {"ch", "\n"}, {"options", spaces(2)}})},
       {initialized(),
        published({diagnostic(range(0, 0, 0, 7), "'Sub' is never closed"),
                   diagnostic(range(1, 4, 1, 13), "'If' is never closed")}),
        result(1, edits({edit(range(3, 0, 3, 0), "    ")}))},
       1},
      {"text in UTF-16, which an editor read as 8-bit: every formatting request fails with vbfmt's words",
       {initialize(), open(utf16le), formatting(1),
        request(2, "textDocument/rangeFormatting",
                {{"textDocument", document()}, {"range", range(0, 0, 2, 0)}, {"options", spaces()}}),
        request(3, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", position(1, 0)}, {"ch", "\n"}, {"options", spaces()}})},
       {initialized(), published(), error(1, kRequestFailed, utf16Refused), error(2, kRequestFailed, utf16Refused),
        error(3, kRequestFailed, utf16Refused)},
       1},
      {"other characters typed change nothing",
       {initialize(), open(kTyping),
        request(1, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", position(2, 3)}, {"ch", "x"}, {"options", spaces()}})},
       {initialized(),
        published({diagnostic(range(0, 0, 0, 7), "'Sub' is never closed"),
                   diagnostic(range(1, 4, 1, 13), "'If' is never closed")}),
        result(1, Json::array())},
       1},
  };
  for (const Session& session : sessions) check(session);
}

// Range formatting takes the writer's changes on the range's lines. Past
// 1,024 changed lines the writer gives one change a run; a run that
// reaches past the range is cut at its lines, each line end kept whole,
// and nothing outside the range changes.
TEST_F(LspSessionTest, RangeFormatting) {
  // 1,100 lines without their indentation put each of these modules over the 1,024 changed lines,
  // so the edits come from one long run. The two differ in nothing but their line ends.
  std::string run = "Sub A()\n";
  std::string crLfRun = "Sub A()\r\n";
  for (int i = 0; i < 1100; ++i) {
    run += "x\n";
    crLfRun += "x\r\n";
  }
  run += "End Sub\n";
  crLfRun += "End Sub\r\n";
  std::string faultyRun = run;
  faultyRun.replace(faultyRun.find("x\n", 8 + 999 * 2), 1, "Else");  // line 1000
  // `end` is the line after the last one wanted, as the range stops at its first character.
  auto lines = [](std::size_t first, std::size_t end, int id = 1) {
    return request(id, "textDocument/rangeFormatting",
                   {{"textDocument", document()}, {"range", range(first, 0, end, 0)}, {"options", spaces()}});
  };
  // Sent as initializationOptions, since a request's own options here hold only the tab size and
  // the kind of blanks.
  const Json lf = {{"end_of_line", "lf"}};
  const Json crLf = {{"end_of_line", "crlf"}};
  const Session sessions[] = {
      {"lines in the middle of a run: one edit, cut to them",
       {initialize(), open(run), lines(500, 503)},
       {initialized(), published(), result(1, edits({edit(range(500, 0, 502, 0), "    x\n    x\n    ")}))},
       1},
      {"a run that begins above the range and one line of it",
       {initialize(), open(run), lines(1100, 1102), lines(1, 2, 2)},
       {initialized(), published(), result(1, edits({edit(range(1100, 0, 1100, 0), "    ")})),
        result(2, edits({edit(range(1, 0, 1, 0), "    ")}))},
       1},
      {"a CR LF file made LF: each line end replaced whole",
       {initialize(Json::object(), lf), open(crLfRun), lines(500, 503)},
       {initialized(), published(), result(1, edits({edit(range(500, 0, 503, 0), "    x\n    x\n    x\n")}))},
       1},
      {"a CR LF file kept so",
       {initialize(), open(crLfRun), lines(500, 502)},
       {initialized(), published(), result(1, edits({edit(range(500, 0, 501, 0), "    x\r\n    ")}))},
       1},
      {"lone CRs made CR LF: a line's LF is its own, not the next line's",
       {initialize(Json::object(), crLf), open("Sub A()\rx\ry\rEnd Sub\r"), lines(1, 3)},
       {initialized(), published(),
        result(1, edits({edit(range(1, 0, 1, 0), "    "), edit(range(2, 0, 2, 0), "\n"),
                         edit(range(2, 0, 2, 0), "    "), edit(range(3, 0, 3, 0), "\n")}))},
       1},
      {"blank lines at the end that go: those of the range alone",
       {initialize(Json::object(), {{"insert_final_newline", false}}), open("Sub A()\nx\nEnd Sub\n\n\n\n"),
        lines(3, 5)},
       {initialized(), published(), result(1, edits({edit(range(3, 0, 5, 0), "")}))},
       1},
      {"a range over a block fault in a run: no edits; one beside it: its edits",
       {initialize(), open(faultyRun), lines(998, 1003), lines(10, 11, 2)},
       {initialized(),
        published({diagnostic(range(1000, 0, 1000, 4), "'Else' inside 'Sub' opened at line 1", range(0, 0, 0, 7))}),
        result(1, Json::array()), result(2, edits({edit(range(10, 0, 10, 0), "    ")}))},
       1},
  };
  for (const Session& session : sessions) check(session);
}

// A CR at the end of a line's text that an LF line end would join: told
// as a diagnostic on its line, as the command line tells it, and every
// formatting request refused in the same words; without end_of_line = lf
// the line keeps its own line end and nothing is said.
TEST_F(LspSessionTest, LineEndConflicts) {
  const char* const module = "Sub A()\r\nx\r\r\nEnd Sub\r\n";
  const char* const joins = "a CR at the end of the line's text would join an LF line end; left unchanged";
  // check() puts the folder's URI for the mark, so that the .editorconfig written there applies to
  // the document.
  const char* const fileUri = "{uri}/M.bas";
  // Covers the first line alone, away from the CR in question, and is refused all the same: the
  // conflict is the document's, not the range's.
  const Json rangeRequest =
      request(2, "textDocument/rangeFormatting",
              {{"textDocument", document()}, {"range", range(0, 0, 1, 0)}, {"options", spaces()}});
  // In the second session the change from (1, 1) to (2, 0) takes out just the CR; version 2 then
  // has no fault, and formatting makes each CR LF an LF. That .editorconfig is still in the folder
  // during the third session, whose untitled document keeps its line ends.
  const Session sessions[] = {
      {"end_of_line = lf from the client",
       {initialize(Json::object(), {{"end_of_line", "lf"}}), open(module), formatting(1), rangeRequest},
       {initialized(), published({diagnostic(range(1, 0, 2, 0), joins)}), error(1, kRequestFailed, joins),
        error(2, kRequestFailed, joins)},
       1},
      {"end_of_line = lf from .editorconfig, and gone once the CR is",
       {initialize(), open(module, fileUri),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", fileUri}, {"version", 2}}},
                      {"contentChanges", changes({{{"range", range(1, 1, 2, 0)}, {"text", ""}}})}}),
        formatting(1, spaces(), fileUri)},
       {initialized(), published({diagnostic(range(1, 0, 2, 0), joins)}, 1, fileUri), published({}, 2, fileUri),
        result(1, edits({edit(range(0, 7, 1, 0), "\n"), edit(range(1, 0, 1, 0), "    "), edit(range(1, 1, 2, 0), "\n"),
                         edit(range(2, 7, 3, 0), "\n")}))},
       1,
       {{".editorconfig", "root = true\n[*.bas]\nend_of_line = lf\n"}}},
      {"the line's own line end kept: nothing to say",
       {initialize(), open(module), formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "    ")}))},
       1},
  };
  for (const Session& session : sessions) check(session);
}

TEST_F(LspSessionTest, PositionsInUtf16AndUtf8) {
  // A character outside the Basic Multilingual Plane takes two UTF-16 code
  // units and four UTF-8 bytes, an accented letter one unit and two bytes:
  // the trailing blanks start at character 12, or at byte 15.
  const std::string line = "x = \"\xF0\x9F\x98\x80\" ' \xC3\xA9  \n";
  // A range from character 1 to 3 in the third session starts between the halves of a surrogate
  // pair. The start moves back to 0, so both the character and the "x" go and "Loop" is all that
  // is left on the line.
  const Session sessions[] = {
      {"UTF-16",
       {initialize(), open("Sub A()\n" + line + "End Sub\n"), formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "    "), edit(range(1, 12, 1, 14), "")}))},
       1},
      {"UTF-8 where the client offers it",
       {initialize({{"general", {{"positionEncodings", Json::array({"utf-8"})}}}}),
        open("Sub A()\n" + line + "End Sub\n"), formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "    "), edit(range(1, 15, 1, 17), "")}))},
       1},
      {"a change in the middle of a character outside the BMP takes it whole",
       {initialize(), open("\xF0\x9F\x98\x80x\n"),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                      {"contentChanges", changes({{{"range", range(0, 1, 0, 3)}, {"text", "Loop"}}})}})},
       {initialized(), published(), published({diagnostic(range(0, 0, 0, 4), "'Loop' closes no block")}, 2)},
       1},
      {"a character past the end of its line is its end",
       {initialize(), open("x\n"),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                      {"contentChanges", changes({{{"range", range(0, 0, 0, 99)}, {"text", "Next"}}})}})},
       {initialized(), published(), published({diagnostic(range(0, 0, 0, 4), "'Next' closes no block")}, 2)},
       1},
  };
  for (const Session& session : sessions) check(session);
}

// Where more than 1,024 lines change, each run of changed lines is one
// edit, less what it starts and ends with unchanged; it ends after text
// outside the ASCII range, counted as the client counts characters.
TEST_F(LspSessionTest, FormattingManyLinesGivesAnEditForEachRun) {
  std::string module = "Sub A()\n";
  std::string newText;
  for (int i = 0; i < 1100; ++i) {
    module += "x\n";
    newText += "    x\n";
  }
  // The last changed line loses its trailing blanks, so the edit has to end behind characters of
  // two and four bytes, where the two encodings count differently.
  module += "y = \"\xF0\x9F\x98\x80\xC3\xA9\"  \nEnd Sub\n";
  // Stops at the closing quote: the line end after it and "End Sub" are unchanged and so are no
  // part of the edit.
  newText += "    y = \"\xF0\x9F\x98\x80\xC3\xA9\"";
  // Before the two blanks stand 9 UTF-16 units, two of them for the surrogate pair, or 12 bytes,
  // which gives the ends 11 and 14.
  const Session sessions[] = {
      {"UTF-16: the line's blanks end at character 11",
       {initialize(), open(module), formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1101, 11), newText.c_str())}))},
       1},
      {"UTF-8: at byte 14",
       {initialize({{"general", {{"positionEncodings", Json::array({"utf-8"})}}}}), open(module), formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1101, 14), newText.c_str())}))},
       1},
  };
  for (const Session& session : sessions) check(session);
}

TEST_F(LspSessionTest, Outline) {
  const std::string text =
      "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1\nEND\nAttribute VB_Name = \"C\"\n"  // 0-4
      "' About\n' this\n"                                                            // 5-6
      "Public Event Changed()\n"                                                     // 7
      "Private Type P\n    x As Long\nEnd Type\n"                                    // 8-10
      "Public Function F() As Long\n    Select Case x\n    Case 1\n        y\n"      // 11-14
      "    Case 2\n        z\n    End Select\nEnd Function\n";                       // 15-18
  const Session sessions[] = {
      {"folding ranges",
       {initialize(), open(text), request(1, "textDocument/foldingRange", {{"textDocument", document()}})},
       {initialized(), published(),
        result(1, {{{"startLine", 0}, {"endLine", 4}, {"kind", "imports"}},
                   {{"startLine", 5}, {"endLine", 6}, {"kind", "comment"}},
                   {{"startLine", 8}, {"endLine", 9}},
                   {{"startLine", 11}, {"endLine", 17}},
                   {{"startLine", 12}, {"endLine", 16}},
                   {{"startLine", 13}, {"endLine", 14}},
                   {{"startLine", 15}, {"endLine", 16}}})},
       1},
      {"document symbols",
       {initialize(), open(text), request(1, "textDocument/documentSymbol", {{"textDocument", document()}})},
       {initialized(), published(),
        result(
            1,
            {{{"name", "Changed"},
              {"detail", "Event"},
              {"kind", 24},
              {"range", range(7, 0, 7, 22)},
              {"selectionRange", range(7, 0, 7, 22)}},
             {{"name", "P"},
              {"detail", "Type"},
              {"kind", 23},
              {"range", range(8, 0, 10, 8)},
              {"selectionRange", range(8, 0, 8, 14)},
              {"children",
               {{{"name", "x"}, {"kind", 8}, {"range", range(9, 0, 9, 13)}, {"selectionRange", range(9, 4, 9, 13)}}}}},
             {{"name", "F"},
              {"detail", "Function"},
              {"kind", 12},
              {"range", range(11, 0, 18, 12)},
              {"selectionRange", range(11, 0, 11, 27)}}})},
       1},
  };
  for (const Session& session : sessions) check(session);
}

TEST_F(LspSessionTest, StyleFromEveryPlace) {
  const char* const module = "Sub A()\nx\nEnd Sub\n";
  // A file that need not exist, in a folder that need not either.
  const char* const fileUri = "{uri}/sub%20dir/M.bas";
  // Each source of style in this test asks for a width of its own, 2 here, so the blanks in the
  // edit tell which one won. `root = true` keeps files above the scratch folder out of it.
  const std::vector<std::pair<std::string, std::string>> twoInEditorConfig = {
      {".editorconfig", "root = true\n[*.bas]\nindent_size = 2\n"}};
  // Documents 30,000 folders deep: below that .editorconfig, and in a
  // folder that is not there, above which no .editorconfig is. A Windows
  // path holds at most 32,767 characters.
  std::string deep;
  // The same folders as in `deep`, with the separators the server's message has. The backslashes
  // are single here, as they are escaped when the message is written as JSON.
  std::string deepPath;
  // Two characters a folder make 60,000, or 20,000 on Windows, far past the 4,096 bytes in the
  // message and still under the Windows limit.
  for (int i = 0; i < (kWindows ? 10000 : 30000); ++i) {
    deep += "a/";
    deepPath += kWindows ? "a\\" : "a/";
  }
  const std::string deepUri = "{uri}/" + deep + "M.bas";
  // The message holds the whole path, however long, so the expected text is put together from the
  // same pieces.
  const std::string deepMessage =
      "{dir}{/}" + deepPath + "M.bas: path longer than 4096 bytes; the .editorconfig files above it are not looked up";
  // As deep as the other, but with no .editorconfig to be found above it; this request is expected
  // to succeed with the width of 3 it asks for.
  const std::string nowhereUri =
      std::string(kWindows ? "file:///C:/nonexistent/" : "file:///nonexistent/") + deep + "M.bas";
  // From weakest to strongest: the request's options, initializationOptions, workspace settings,
  // .editorconfig. New workspace settings replace the earlier ones whole, so 6 gives way to 1, and
  // null settings bring back the 5 from initialize. A number may come as a string, and the keys
  // may stand under "vbfmt" or under "style" in it. Unusable values from the client are logged and
  // passed over, before the response to initialize, but one in .editorconfig fails the request.
  // The %20 in the URI is a blank in the message's path.
  const Session sessions[] = {
      {"the request's options where nothing else says",
       {initialize(), open(module), formatting(1, spaces(3))},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "   ")}))},
       1},
      {"tabs from the request's options",
       {initialize(), open(module), formatting(1, {{"tabSize", 8}, {"insertSpaces", false}})},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "\t")}))},
       1},
      {"initializationOptions over the request's options",
       {initialize(Json::object(), {{"indent_size", 5}, {"indent_style", "space"}}), open(module),
        formatting(1, spaces(3))},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "     ")}))},
       1},
      {"workspace settings under vbfmt over initializationOptions, and replaced by the next",
       {initialize(Json::object(), {{"indent_size", 5}}), open(module),
        notification("workspace/didChangeConfiguration", {{"settings", {{"vbfmt", {{"indent_size", "6"}}}}}}),
        formatting(1, spaces(3)),
        notification("workspace/didChangeConfiguration",
                     {{"settings", {{"vbfmt", {{"style", {{"indent_size", 1}}}}}}}}),
        formatting(2, spaces(3)), notification("workspace/didChangeConfiguration", {{"settings", nullptr}}),
        formatting(3, spaces(3))},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 0), "      ")})),
        result(2, edits({edit(range(1, 0, 1, 0), " ")})), result(3, edits({edit(range(1, 0, 1, 0), "     ")}))},
       1},
      {".editorconfig over everything else, for a file",
       {initialize(Json::object(), {{"indent_size", 5}}), open(module, fileUri), formatting(1, spaces(3), fileUri)},
       {initialized(), published({}, 1, fileUri), result(1, edits({edit(range(1, 0, 1, 0), "  ")}))},
       1,
       twoInEditorConfig},
      {".editorconfig for a file named by file://localhost/",
       {initialize(), open(module, "{localhost-uri}/M.bas"), formatting(1, spaces(3), "{localhost-uri}/M.bas")},
       {initialized(), published({}, 1, "{localhost-uri}/M.bas"), result(1, edits({edit(range(1, 0, 1, 0), "  ")}))},
       1,
       twoInEditorConfig},
      {".editorconfig for a file named by a scheme in capitals",
       {initialize(), open(module, "{FILE-uri}/M.bas"), formatting(1, spaces(3), "{FILE-uri}/M.bas")},
       {initialized(), published({}, 1, "{FILE-uri}/M.bas"), result(1, edits({edit(range(1, 0, 1, 0), "  ")}))},
       1,
       twoInEditorConfig},
      {"vbfmt's own keys",
       {initialize(Json::object(), {{"vbfmt_indent_procedure_body", false}}), open("Sub A()\n  x\nEnd Sub\n"),
        formatting(1)},
       {initialized(), published(), result(1, edits({edit(range(1, 0, 1, 2), "")}))},
       1},
      {"settings vbfmt cannot use are logged",
       {initialize(Json::object(),
                   {{"indent_size", 99}, {"vbfmt_directives", Json::array({1})}, {"max_line_length", 80}}),
        shutdown(), exitNow()},
       {logMessage(kWarning, "the setting indent_size = 99 cannot be used"),
        logMessage(kWarning, "the setting vbfmt_directives = [1] cannot be used"), initialized(), shutDown()}},
      {"an .editorconfig value vbfmt cannot use fails the request",
       {initialize(), open(module, fileUri), formatting(1, spaces(), fileUri)},
       {initialized(), published({}, 1, fileUri),
        error(1, kRequestFailed,
              "{dir}{/}sub dir{/}M.bas: .editorconfig: indent_size = 99 is not a value vbfmt can use")},
       1,
       {{".editorconfig", "root = true\n[*.bas]\nindent_size = 99\n"}}},
      {"a document too deep below an .editorconfig fails the request",
       {initialize(), open(module, deepUri), formatting(1, spaces(), deepUri)},
       {initialized(), published({}, 1, deepUri), error(1, kRequestFailed, deepMessage.c_str())},
       1,
       twoInEditorConfig},
      {"a document deep in a folder that is not there has the request's style",
       {initialize(), open(module, nowhereUri), formatting(1, spaces(3), nowhereUri)},
       {initialized(), published({}, 1, nowhereUri), result(1, edits({edit(range(1, 0, 1, 0), "   ")}))},
       1},
  };
  for (const Session& session : sessions) check(session);
}

TEST_F(LspSessionTest, BadInput) {
  // One byte more than 64 MiB (67,108,864), of which only 65,536 come before the input ends. The
  // server must therefore complain on reading the header and then again at the end, and not wait
  // for the body.
  const std::string oversized = "Content-Length: 67108865\r\n\r\n" + std::string(1 << 16, ' ');
  // 100 arrays, balanced, so that depth is the one thing wrong with it.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Arrays 64 deep in all, and 65: the message's object is one level.
  auto nested = [](int arrays) {
    // The message's own object is one of the levels, hence one bracket fewer: nested(64) has 63
    // arrays in an object and is read. As a notification with an unknown method it gets no answer,
    // so the session expects one error, for nested(65).
    return R"({"jsonrpc":"2.0","method":"x","params":)" + std::string(arrays - 1, '[') + std::string(arrays - 1, ']') +
           "}";
  };
  // A megabyte of empty objects in one array, and brackets in strings,
  // which do not nest.
  std::string flat;
  while (flat.size() < (std::size_t{1} << 20)) flat += "{},";
  // The last object has no comma after it, as JSON allows none. About 350,000 objects stay below
  // the limit of a million values, so length alone must not be taken for depth.
  flat += "{}";
  std::string tooMany = "[0";
  // 1,048,577 numbers with the first 0. The message is no object either, but the answer expected
  // is the one about too many values, so that check has to come first.
  for (int i = 0; i < (1 << 20); ++i) tooMany += ",0";
  tooMany += "]";
  // Holds an escaped quote before 100 brackets. A depth count that took the quote for the end of
  // the string would see the brackets as nesting and refuse the message.
  const std::string bracketed = R"(x\")" + std::string(100, '[');
  // The same method name once JSON has been read: the backslash is gone, the quote and the
  // brackets remain.
  const std::string noSuchMethod = "no such method: x\"" + std::string(100, '[');
  // The server goes on after each fault it can get past, which the answer to shutdown proves. An
  // error has a null id where none could be read, and a bad header is logged, as there is no
  // request to answer. Byte positions count from 1: the text {"id": 1, has 9 bytes and breaks off
  // at byte 10.
  const Session sessions[] = {
      {"a header without Content-Length",
       {initialize(), "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n", shutdown(), exitNow()},
       {initialized(), logMessage(kError, "a message header without Content-Length; skipped"), shutDown()}},
      {"a Content-Length that is no number",
       {initialize(), "Content-Length: 12x\r\n\r\n", shutdown(), exitNow()},
       {initialized(), logMessage(kError, "a message header with a Content-Length that is no number; skipped"),
        shutDown()}},
      {"JSON that does not parse",
       {initialize(), Sent::body("{\"id\": 1,"), shutdown(), exitNow()},
       {initialized(), error(nullptr, kParseError, "the message is no JSON, or no UTF-8 (at byte 10)"), shutDown()}},
      {"invalid UTF-8",
       {initialize(), Sent::body("{\"method\":\"\xFF\"}"), shutdown(), exitNow()},
       {initialized(), error(nullptr, kParseError, "the message is no JSON, or no UTF-8 (at byte 12)"), shutDown()}},
      {"a number too large for any type",
       {initialize(), Sent::body("{\"id\":1" + std::string(400, '1') + "}"), shutdown(), exitNow()},
       {initialized(), error(nullptr, kParseError, "the message holds a number too large for JSON to carry"),
        shutDown()}},
      {"messages that are no requests",
       {initialize(), Sent::body("[]"), Sent::body("{\"id\":[1,2]}"), Sent::body("{\"id\":1}"), shutdown(), exitNow()},
       {initialized(), error(nullptr, kInvalidRequest, "a message must be a JSON object"),
        error(nullptr, kInvalidRequest, "a request's id must be a number or a string"),
        error(1, kInvalidRequest, "a message needs a method"), shutDown()}},
      {"JSON nested too deep",
       {initialize(), Sent::body(deep), shutdown(), exitNow()},
       {initialized(), error(nullptr, kInvalidRequest, "the message nests more than 64 deep"), shutDown()}},
      {"JSON nested 64 deep is read, 65 deep is not",
       {initialize(), Sent::body(nested(64)), Sent::body(nested(65)), shutdown(), exitNow()},
       {initialized(), error(nullptr, kInvalidRequest, "the message nests more than 64 deep"), shutDown()}},
      {"a long flat array, and brackets in strings, which do not nest",
       {initialize(), Sent::body(R"({"jsonrpc":"2.0","id":1,"method":")" + bracketed + R"(","params":[)" + flat + "]}"),
        shutdown(), exitNow()},
       {initialized(), error(1, kMethodNotFound, noSuchMethod.c_str()), shutDown()}},
      {"a message of more than a million values",
       {initialize(), Sent::body(tooMany), shutdown(), exitNow()},
       {initialized(), error(nullptr, kInvalidRequest, "the message holds more than a million values"), shutDown()}},
      {"a body shorter than its Content-Length at the end of the input",
       {initialize(), "Content-Length: 100\r\n\r\n{\"jsonrpc\":\"2.0\"}"},
       {initialized(), logMessage(kError, "the input ended inside a message")},
       1},
      {"a message larger than 64 MiB is skipped as it comes",
       {initialize(), Sent::raw(oversized)},
       {initialized(), logMessage(kError, "a message of 67108865 bytes, more than 64 MiB; skipped"),
        logMessage(kError, "the input ended inside a message")},
       1},
      {"a document that changes would make larger than 64 MiB is closed",
       {initialize(), open(std::string(std::size_t{33} << 20, 'x')),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                      {"contentChanges",
                       changes({{{"range", range(0, 0, 0, 0)}, {"text", "Loop\n"}},
                                {{"range", range(0, 0, 0, 0)}, {"text", std::string(std::size_t{31} << 20, 'y')}}})}}),
        formatting(1), shutdown(), exitNow()},
       {initialized(), published(), cleared(),
        logMessage(kError,
                   "textDocument/didChange: untitled:Module1: a change would make the document larger than 64 MiB; "
                   "it is closed until opened again"),
        error(1, kInvalidParams, "the document is not open: untitled:Module1"), shutDown()}},
      {"parameters of the wrong shape",
       {initialize(), request(1, "textDocument/formatting", {{"textDocument", {{"uri", 5}}}}),
        request(2, "textDocument/formatting", "x"), notification("textDocument/didOpen", {{"textDocument", 1}}),
        request(3, "textDocument/rangeFormatting", {{"textDocument", document()}, {"range", range(0, 0, 0, 0)}}),
        shutdown(), exitNow()},
       {initialized(), error(1, kInvalidParams, "'uri' has the wrong type"),
        error(2, kInvalidParams, "missing object 'textDocument'"),
        logMessage(kError, "textDocument/didOpen: missing object 'textDocument'"),
        error(3, kInvalidParams, "the document is not open: untitled:Module1"), shutDown()}},
      {"positions out of range",
       {initialize(), open("x\n"),
        request(1, "textDocument/rangeFormatting",
                {{"textDocument", document()}, {"range", range(0, 0, 9, 0)}, {"options", spaces()}}),
        request(2, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", position(0, 0)}, {"ch", "\n"}, {"options", spaces()}}),
        request(3, "textDocument/rangeFormatting",
                {{"textDocument", document()}, {"range", range(1, 0, 0, 0)}, {"options", spaces()}}),
        request(4, "textDocument/onTypeFormatting",
                {{"textDocument", document()}, {"position", {{"line", -1}, {"character", 0}}}, {"ch", "\n"}}),
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                      {"contentChanges", changes({{{"range", range(5, 0, 5, 0)}, {"text", "Loop"}}})}}),
        shutdown(), exitNow()},
       {initialized(), published(), error(1, kInvalidParams, "a position past the end of the document"),
        result(2, Json::array()), error(3, kInvalidParams, "a range that ends before it starts"),
        error(4, kInvalidParams, "a position needs a line and a character, numbers from 0 on"),
        logMessage(kWarning, "untitled:Module1: a change past the end of the document, made at its end"),
        published({diagnostic(range(1, 0, 1, 4), "'Loop' closes no block")}, 2), shutDown()}},
      {"a change to a document never opened, a request about one",
       {initialize(),
        notification("textDocument/didChange", {{"textDocument", {{"uri", "untitled:Nowhere"}, {"version", 2}}},
                                                {"contentChanges", changes({{{"text", "x"}}})}}),
        notification("textDocument/didClose", {{"textDocument", document("untitled:Nowhere")}}),
        formatting(1, spaces(), "untitled:Nowhere"), shutdown(), exitNow()},
       {initialized(), logMessage(kError, "textDocument/didChange: the document is not open: untitled:Nowhere"),
        logMessage(kError, "textDocument/didClose: the document is not open: untitled:Nowhere"),
        error(1, kInvalidParams, "the document is not open: untitled:Nowhere"), shutDown()}},
  };
  // In the session with a document of 33 MiB the first change adds 5 bytes and fits; the second
  // adds 31 MiB and ends 5 bytes over 64 MiB. The client's text and the server's would differ from
  // then on, so the document is closed, its diagnostics are cleared, and later requests fail until
  // it is opened again.
  for (const Session& session : sessions) check(session);
}

// ---- Agreement with the command line ---------------------------------------------

bool isUtf8(const std::string& text) {
  // dump() checks its strings and throws type_error for bytes that are no UTF-8; that test is used
  // here and the output thrown away.
  try {
    static_cast<void>(Json(text).dump());
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

TEST_F(LspSessionTest, FormattingMakesWhatTheCommandLineMakes) {
  // The .editorconfig counts for both, over the request's tab size.
  writeBytes(dir_ / ".editorconfig", "root = true\n[*]\nindent_size = 3\n");
  // Counts the files compared, as the loops would also pass if they found none.
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(VBFMT_GOLDEN_DIR)) {
    // The runs below pass no formatting options on the command line, so case folders that come
    // with an `options` entry are left out.
    if (!entry.is_directory() || fs::exists(entry.path() / "options")) continue;
    for (const auto& file : fs::directory_iterator(entry.path())) {
      // Any extension will do; only the name before it marks the input of a case.
      if (file.path().stem() != "in") continue;
      const std::string source = readBytes(file.path());
      // An editor hands the server text it decoded: 8-bit text that is no
      // UTF-8 reaches it only so, and is no case here.
      if (!isUtf8(source)) continue;
      // Copied next to the .editorconfig written above, so that both runs look it up from the same
      // path.
      const fs::path copy = dir_ / file.path().filename();
      writeBytes(copy, source);
      // The text comes through stdin; the file name only says where to look for settings.
      const Outcome cli = runProgram(
          {.binary = VBFMT_BINARY, .args = {"--stdin-filename", copy.string()}, .folder = dir_, .input = source});
      const std::string uri = fileUriOf(copy);
      // The request asks for 2 blanks and .editorconfig for 3, so a server that preferred the
      // request would not match the command line.
      const Outcome server =
          runProgram({.binary = VBFMT_BINARY,
                      .args = {"--lsp"},
                      .folder = dir_,
                      .input = framed(initialize()) + framed(open(source, uri)) +
                               framed(formatting(1, spaces(2), uri)) + framed(shutdown()) + framed(exitNow())});
      EXPECT_EQ(server.status, 0) << file.path();
      const std::vector<Json> got = messagesIn(server.out);
      // The responses to initialize, formatting and shutdown, with the diagnostics of didOpen
      // second; the edits are therefore in got[2].
      ASSERT_EQ(got.size(), 4U) << file.path();
      // An error response has no "result" to apply, so the test stops here and shows it.
      ASSERT_TRUE(got[2].contains("result")) << got[2].dump(1);
      EXPECT_EQ(appliedEdits(source, got[2]["result"]), cli.out) << file.path();
      // For a source already in its final form an empty list of edits would pass too and prove
      // nothing.
      EXPECT_NE(source, cli.out) << file.path();
      ++count;
    }
  }
  // Fewer would mean that the golden folder was not found or that the filters above let too little
  // through.
  EXPECT_GE(count, 4U);
}

// Every value of every setting, from the table of settings, reads alike in
// any letter case on the command line, in .editorconfig and in the
// client's settings: --directives=FLAT, vbfmt_directives = FLAT and
// {"vbfmt_directives": "Flat"} format a module alike.
TEST_F(LspSessionTest, EverySettingReadsAlikeEverywhere) {
  // A module that each setting changes: Select Case, With, #If, a body,
  // trailing blanks, a continued line, tabs, mixed line ends and no line
  // end at the end.
  const std::string source =
      "Sub A()\r\n    y = _\r\n\t2\r\n\tSelect Case x \n  Case 1\r\n With y\r\n.z = 1\r\n End With\r\n  End Select\r\n"
      "#If W Then\r\n x\r\n#End If\r\nEnd Sub";
  // The name is passed to --stdin-filename, so that the command line finds the .editorconfig
  // rewritten for each case.
  const fs::path copy = dir_ / "M.bas";
  writeBytes(copy, source);
  // Goes by way of unsigned char because toupper is undefined for negative values, which a plain
  // char may have.
  auto upper = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  // Raises the first letter only, "flat" to "Flat", a third spelling beside the lower and the
  // upper case.
  auto mixed = [](std::string_view text) {
    std::string out(text);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
  };
  struct Case {
    std::string key;
    std::string value;  // as .editorconfig writes it
    std::string flag;   // the command line's, in upper case
  };
  std::vector<Case> cases;
  // The cases come from the program's own table, so a setting added there is tested with no change
  // here. A setting with several flags gives cases for each of them.
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    if (!setting.formats) continue;  // it changes no module
    const std::string key(setting.key);
    for (const vbfmt::SettingFlag& flag : setting.flags) {
      const std::string name = "--" + std::string(flag.name);
      // A flag with `sets` takes no value on the command line: giving it means that one value.
      if (!flag.sets.empty()) {
        cases.push_back({key, std::string(flag.sets), name});
      } else if (!flag.values.empty()) {
        // Such a flag may have words of its own, so the word goes into the flag and the value it
        // means into .editorconfig and the client's settings.
        for (const vbfmt::FlagValue& value : flag.values) {
          if (value.setting != "keep")
            cases.push_back({key, std::string(value.setting), name + "=" + upper(value.text)});
        }
      } else {
        // Without words of its own the flag takes the setting's values, and the same text serves
        // in all three places.
        for (const vbfmt::SettingValue& value : vbfmt::offeredValues(setting)) {
          if (value.text != "unset") cases.push_back({key, std::string(value.text), name + "=" + upper(value.text)});
        }
      }
    }
  }
  // Guards against a table that came out empty or was read wrongly, with which the loop below
  // would pass unrun.
  ASSERT_GE(cases.size(), 50U);
  std::map<std::string, std::set<std::string>> outputs;  // by key: the module tells each setting's values apart
  for (const Case& c : cases) {
    const std::string name = c.key + " = " + c.value;
    // For this run the flag must be the only thing that sets a style; `root = true` keeps out any
    // .editorconfig further up.
    writeBytes(dir_ / ".editorconfig", "root = true\n");
    const Outcome flag = runProgram(
        {.binary = VBFMT_BINARY, .args = {c.flag, "--stdin-filename", copy.string()}, .folder = dir_, .input = source});
    // Written over the bare file only after the flag's run has ended. The value is in upper case,
    // as in the flag.
    writeBytes(dir_ / ".editorconfig", "root = true\n[*]\n" + c.key + " = " + upper(c.value) + "\n");
    const Outcome file = runProgram(
        {.binary = VBFMT_BINARY, .args = {"--stdin-filename", copy.string()}, .folder = dir_, .input = source});
    // Here the value comes through initializationOptions in mixed case. formatting(1) asks for
    // four blanks besides, which must agree with what the command line does by itself wherever the
    // case sets something else.
    const Outcome server =
        runProgram({.binary = VBFMT_BINARY,
                    .args = {"--lsp"},
                    .folder = dir_,
                    .input = framed(initialize(Json::object(), {{c.key, mixed(c.value)}})) + framed(open(source)) +
                             framed(formatting(1)) + framed(shutdown()) + framed(exitNow())});
    // Checked with stderr in the message: a spelling that is refused shows up here and not just as
    // two outputs that differ.
    EXPECT_EQ(flag.status, 0) << name << ": " << flag.err;
    EXPECT_EQ(file.status, 0) << name << ": " << file.err;
    // Flag against file here and server against flag below, which makes all three alike.
    EXPECT_EQ(flag.out, file.out) << name;
    const std::vector<Json> got = messagesIn(server.out);
    ASSERT_EQ(got.size(), 4U) << name << ": " << server.out;
    ASSERT_TRUE(got[2].contains("result")) << got[2].dump(1);
    // The edits are applied to the source first, so what is compared is the finished module and
    // not the way it was cut into edits.
    EXPECT_EQ(appliedEdits(source, got[2]["result"]), flag.out) << name;
    outputs[c.key].insert(flag.out);
  }
  // Three places that all ignored a setting would agree as well. At least two different outputs
  // for each key show that its values do change the module.
  for (const auto& [key, seen] : outputs) EXPECT_GE(seen.size(), 2U) << key;
}

}  // namespace

}  // namespace vbfmt
