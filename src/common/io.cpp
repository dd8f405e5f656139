// File helpers both programs read and write with.
#include "common/io.h"

#include <algorithm>
#include <cerrno>

namespace common {

int readAll(FileDescriptor fd, std::string& text) { return readUpTo(fd, std::string::npos, text); }

int readUpTo(FileDescriptor fd, std::size_t most, std::string& text) {
  const std::size_t start = text.size();
  // Reading through a small buffer that stays in the cache costs less than
  // zero-filling the whole string to read into it.
  char chunk[std::size_t{1} << 16];
  while (text.size() - start <= most) {
    const std::ptrdiff_t n = readSome(fd, chunk, sizeof chunk);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return 0;
}

int writeAll(FileDescriptor fd, std::string_view bytes) {
  // Windows' write takes at most 4 GiB less one byte at once.
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const std::ptrdiff_t n = writeSome(fd, bytes.data(), std::min(bytes.size(), kMostAtOnce));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void reserveLargeBuffer(std::string& text, std::size_t bytes) {
  text.reserve(bytes);
  adviseHugePages(text.data(), text.capacity());
}

}  // namespace common
