// vbfmt: re-indents Visual Basic source files by their block structure.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "indent.h"
#include "io.h"
#include "options.h"

namespace {

constexpr int kFailure = 2;

// Reads all of `path` ("-": standard input) into `text`; returns 0 or the
// errno of the call that failed.
int readPath(const std::string& path, std::string& text) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  if (const auto size = regularFileSize(fd)) reserveLargeBuffer(text, *size);
  const int error = readAll(fd, text);
  if (!standardInput) close(fd);
  return error;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "vbfmt: %s\ntry 'vbfmt --help' for more information\n", message.c_str());
  return kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) return usageError(error);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vbfmt %s\n", VBFMT_VERSION);
    return 0;
  }
  if (options.paths.empty()) {
    if (isatty(STDIN_FILENO) != 0) return usageError("no file given, and standard input is a terminal");
    options.paths.emplace_back("-");
  }
  if (options.paths.size() > 1) return usageError("give one file, or - for standard input");
  const std::string& path = options.paths.front();
  const std::string name = path == "-" ? "<stdin>" : path;
  std::string source;
  if (const int code = readPath(path, source)) {
    std::fprintf(stderr, "vbfmt: %s: %s\n", name.c_str(), std::strerror(code));
    return kFailure;
  }
  const FormatResult result = formatSource(source, options.style, options.force);
  if (const int code = writeAll(STDOUT_FILENO, result.text)) {
    std::fprintf(stderr, "vbfmt: standard output: %s\n", std::strerror(code));
    return kFailure;
  }
  for (const Fault& fault : result.faults) {
    std::fprintf(stderr, "vbfmt: %s:%zu: %s\n", name.c_str(), fault.line, fault.message.c_str());
  }
  if (result.internalError) {
    std::fprintf(stderr, "vbfmt: %s: internal error: the result differs in more than blanks; left unchanged\n",
                 name.c_str());
  }
  return result.internalError || !result.faults.empty() ? kFailure : 0;
}
