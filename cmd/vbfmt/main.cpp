// vbfmt: re-indents Visual Basic source files by their block structure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "indent.h"
#include "options.h"

namespace {

constexpr int kFailure = 2;

// Reads all of `fd` into `text`; returns 0 or the errno of the failing call.
int readAll(int fd, std::string& text) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

int readPath(const std::string& path, std::string& text) {
  if (path == "-") return readAll(STDIN_FILENO, text);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = readAll(fd, text);
  close(fd);
  return error;
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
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
