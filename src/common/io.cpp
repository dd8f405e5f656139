// File helpers both programs read and write with.
#include "common/io.h"

#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace common {

std::optional<std::size_t> regularFileSize(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(info.st_size);
}

int readAll(int fd, std::string& text) { return readUpTo(fd, std::string::npos, text); }

int readUpTo(int fd, std::size_t most, std::string& text) {
  const std::size_t start = text.size();
  // Reading through a small buffer that stays in the cache costs less than
  // zero-filling the whole string to read into it.
  char chunk[std::size_t{1} << 16];
  while (text.size() - start <= most) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return 0;
}

int writeAll(int fd, std::string_view bytes) {
  // Windows' write takes at most 4 GiB less one byte at once.
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), std::min(bytes.size(), kMostAtOnce));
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
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (text.capacity() < 2 * kHugePage) return;
  // madvise wants the start aligned; the huge pages lie wholly inside.
  char* const data = text.data();
  const std::size_t skip = (kHugePage - reinterpret_cast<std::uintptr_t>(data) % kHugePage) % kHugePage;
  const std::size_t length = (text.capacity() - skip) / kHugePage * kHugePage;
#ifdef MADV_HUGEPAGE
  madvise(data + skip, length, MADV_HUGEPAGE);
#else
  (void)length;
#endif
}

}  // namespace common
