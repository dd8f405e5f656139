// vbindent: re-indents the Visual Basic code in ./in.txt and writes it, between
// a header and a banner, to ./out.txt. Reads no arguments and prints nothing
// unless it fails; then it says why on standard error and exits with 1.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/io.h"
#include "common/platform.h"
#include "vbindent/format.h"

namespace {

using common::createToWrite;
using common::openToRead;
using common::readAll;
using common::regularFileSize;
using common::reserveLargeBuffer;
using common::useBinaryStandardStreams;
using common::writeAll;

constexpr const char* kInputName = "in.txt";
constexpr const char* kOutputName = "out.txt";
constexpr std::string_view kIndentUnit = "    ";

// The report around the code.
constexpr std::string_view kTitle = "Your beautiful code:";
constexpr std::string_view kRule = "-------------------------------------------------------------------";
constexpr std::string_view kBannerName = "                           Re-indented by vbindent";
constexpr std::string_view kBannerAddress = "                           https://example.org/vbindent";

// Returns 0 with the whole of `path` in `text`, or the errno of the call
// that failed.
int readFile(const char* path, std::string& text) {
  const int fd = openToRead(path);
  if (fd < 0) return errno;
  if (const auto size = regularFileSize(fd)) {
    // formatCode writes its output over the input, and moves the input
    // back into this room when the output grows past it. Room that is not
    // used costs no memory; where address space is short, less will do
    // for code whose indentation changes little.
    try {
      reserveLargeBuffer(text, *size + *size / 2 + 4096);
    } catch (const std::bad_alloc&) {
      reserveLargeBuffer(text, *size + *size / 16 + 65536);
    }
  }
  const int error = readAll(fd, text);
  close(fd);
  return error;
}

// True if the first line of `text` ends in CR LF.
bool firstLineEndsInCrLf(std::string_view text) {
  const std::size_t lf = text.find('\n');
  return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r';
}

// Writes the report for the formatted `code`, whose lines end in
// `lineEnd`, to `path`, replacing what was there. Returns 0 or the errno of
// the call that failed.
int writeReport(const char* path, std::string_view code, std::string_view lineEnd) {
  std::string head;
  head.append(kTitle).append(lineEnd).append(kRule).append(lineEnd);
  std::string tail;
  tail.append(lineEnd).append(lineEnd).append(kRule).append(lineEnd);
  tail.append(kBannerName).append(lineEnd).append(kBannerAddress).append(lineEnd);

  const int fd = createToWrite(path);
  if (fd < 0) return errno;
  int error = 0;
  for (std::string_view piece : {std::string_view(head), code, std::string_view(tail)}) {
    error = writeAll(fd, piece);
    if (error != 0) break;
  }
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

int fail(const char* what, int error) {
  std::fprintf(stderr, "vbindent: %s: %s\n", what, std::strerror(error));
  return 1;
}

}  // namespace

int main() {
  useBinaryStandardStreams();
  try {
    std::string code;
    if (const int error = readFile(kInputName, code)) return fail(kInputName, error);
    // Files from Windows read as Windows reads them, and are answered in
    // kind.
    const std::string_view lineEnd = firstLineEndsInCrLf(code) ? "\r\n" : "\n";
    vbindent::formatCode(code, kIndentUnit, {.dropCrBeforeLf = true, .separator = lineEnd});
    if (const int error = writeReport(kOutputName, code, lineEnd)) return fail(kOutputName, error);
    return 0;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // a size no string can hold
  }
  std::fputs("vbindent: out of memory\n", stderr);
  return 1;
}
