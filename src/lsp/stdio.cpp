// The language server on standard input and output.
#include "lsp/stdio.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/io.h"
#include "common/platform.h"
#include "lsp/connection.h"

namespace vbfmt {

using common::ignoreBrokenPipeSignal;
using common::useBinaryStandardStreams;
using common::writeAll;

int serveLanguageServer() {
  // A client that goes away makes writing fail, not the server die.
  ignoreBrokenPipeSignal();
  // Content-Length counts bytes: on Windows too, nothing may turn LF into
  // CR LF or stop at byte 0x1A.
  useBinaryStandardStreams();
  int writeError = 0;
  Connection connection([&](std::string_view bytes) {
    if (writeError == 0) writeError = writeAll(STDOUT_FILENO, bytes);
  });
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::fprintf(stderr, "vbfmt: standard input: %s\n", std::strerror(errno));
      return 1;
    }
    if (got == 0) return connection.end();
    const bool goesOn = connection.receive(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (writeError != 0) {
      std::fprintf(stderr, "vbfmt: standard output: %s\n", std::strerror(writeError));
      return 1;
    }
    if (!goesOn) return connection.exitStatus();
  }
}

}  // namespace vbfmt
