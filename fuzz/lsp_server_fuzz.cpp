// Fuzz target: the language server (vbfmt --lsp) fed an arbitrary stream of
// bytes, in pieces of a size the first byte picks. With its low bit set,
// the rest is cut at blank lines into message bodies that are framed for
// the server, so that the fuzzer reaches past the framing into the
// handlers; otherwise the bytes go in as they stand. Checks that the server
// neither crashes nor hangs, that everything it sends is a framed JSON-RPC
// message, and that it ends with status 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/connection.h"
#include "lsp/framing.h"

namespace vbfmt {

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "lsp server: %s\n", what);
    std::abort();
  }
}

// The input's bodies, each framed; a body is what lies between blank lines.
std::string framedBodies(std::string_view input) {
  std::string stream;
  while (!input.empty()) {
    const std::size_t end = input.find("\n\n");
    stream += framedMessage(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 2);
  }
  return stream;
}

// Checks that `out` is a sequence of framed JSON-RPC messages.
void checkSent(std::string_view out) {
  while (!out.empty()) {
    check(out.starts_with("Content-Length: "), "a message without its header");
    const std::size_t headerEnd = out.find("\r\n\r\n");
    check(headerEnd != std::string_view::npos, "a header without its end");
    const std::size_t size = std::stoul(std::string(out.substr(16, headerEnd - 16)));
    check(out.size() >= headerEnd + 4 + size, "a body shorter than its Content-Length");
    const nlohmann::json message = nlohmann::json::parse(out.substr(headerEnd + 4, size), nullptr, false);
    check(message.is_object() && message.value("jsonrpc", "") == "2.0", "a message that is no JSON-RPC");
    out.remove_prefix(headerEnd + 4 + size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string stream = (mode & 1) != 0 ? framedBodies(input) : std::string(input);
  const std::size_t piece = 1 + (mode >> 1) * 37;

  std::string out;
  Connection connection([&](std::string_view bytes) { out.append(bytes); });
  bool open = true;
  for (std::size_t at = 0; open && at < stream.size(); at += piece) {
    open = connection.receive(std::string_view(stream).substr(at, piece));
  }
  const int status = open ? connection.end() : connection.exitStatus();
  check(status == 0 || status == 1, "an exit status other than 0 and 1");
  checkSent(out);
  return 0;
}

}  // namespace vbfmt
