// What differs between systems, for POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"

namespace common {

std::ptrdiff_t readSome(FileDescriptor fd, char* buffer, std::size_t size) { return read(fd, buffer, size); }

std::ptrdiff_t writeSome(FileDescriptor fd, const char* bytes, std::size_t size) { return write(fd, bytes, size); }

std::optional<std::size_t> regularFileSize(FileDescriptor fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(info.st_size);
}

void adviseHugePages(char* data, std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Two huge pages is the least that is sure to hold one aligned page. It also keeps the
  // subtraction below from wrapping, as the skip is always less than one huge page.
  if (bytes < 2 * kHugePage) return;
  // madvise wants the start aligned; the huge pages lie wholly inside.
  const std::size_t skip = (kHugePage - reinterpret_cast<std::uintptr_t>(data) % kHugePage) % kHugePage;
  // Rounds down to whole huge pages. With `data` 1 MiB past a 2 MiB boundary and 6 MiB of bytes,
  // the skip is 1 MiB, 5 MiB remain and the length is 4 MiB.
  const std::size_t length = (bytes - skip) / kHugePage * kHugePage;
#ifdef MADV_HUGEPAGE
  // The result is ignored because this is only advice: if it is refused, the memory works as
  // before on ordinary pages.
  madvise(data + skip, length, MADV_HUGEPAGE);
#else
  (void)length;
#endif
}

FileDescriptor openToRead(const std::string& path, bool nonBlocking) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0));
}

FileDescriptor createToWrite(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

FileDescriptor createNewToWrite(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int closeFile(FileDescriptor fd) { return close(fd) == 0 ? 0 : errno; }

void useBinaryStandardStreams() {}

// With the signal ignored, the write returns -1 with EFBIG, which the caller sees as an ordinary
// errno.
void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

bool isPathSeparator(char c) { return c == '/'; }

char pathSeparator() { return '/'; }

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

std::size_t rootLength(std::string_view path) { return path.starts_with('/') ? 1 : 0; }

std::string parentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // The slash is dropped except where it is the root: /a/b gives /a, while /a gives / rather than
  // an empty string.
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.ends_with('/')) path.push_back('/');
  return path.append(name);
}

std::string currentFolder() {
  char folder[PATH_MAX];
  // A path that does not fit in the buffer makes getcwd fail, so it too comes back as an empty
  // string.
  return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

namespace {

// Reads the file open at `fd`, as readSmallFile does.
FileState readOpenFile(FileDescriptor fd, std::size_t most, std::string& text, std::string& reason) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
    return FileState::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return FileState::kUnreadable;
  }
  // Not the size fstat gives: some files of /proc say 0 and never end.
  char chunk[std::size_t{1} << 16];
  // The limit applies to the size of `text`, so it must be empty on entry. A file of exactly
  // `most` bytes goes round once more and ends at the read of 0 as kRead; one byte more ends the
  // loop as too large.
  while (text.size() <= most) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) return FileState::kRead;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return FileState::kUnreadable;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return FileState::kTooLarge;
}

}  // namespace

// A look at the name first keeps a device from being opened at all, as
// opening some has effects of its own; but the name may be given another
// file in between, so it is the descriptor that is checked after.
FileState readSmallFile(const std::string& path, std::size_t most, std::string& text, std::string& reason) {
  text.clear();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a name on the way to the file is not a folder, so nothing can be at
    // `path`.
    if (errno == ENOENT || errno == ENOTDIR) return FileState::kMissing;
    reason = std::strerror(errno);
    return FileState::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return FileState::kUnreadable;
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO put there since the stat, and O_NOCTTY keeps
  // a terminal from becoming the controlling one.
  const FileDescriptor fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // The file can vanish between the stat and the open, which counts as missing just the same.
    if (errno == ENOENT || errno == ENOTDIR) return FileState::kMissing;
    reason = std::strerror(errno);
    return FileState::kUnreadable;
  }
  const FileState state = readOpenFile(fd, most, text, reason);
  close(fd);
  // A failed or oversized read leaves part of the file in `text`; clearing it means the caller
  // finds contents only with kRead.
  if (state != FileState::kRead) text.clear();
  return state;
}

bool folderExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string makePrivateFolder() {
  const char* const folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  path = joinPath(path, "vbfmt-XXXXXX");
  // mkdtemp writes the name it chose over the X's in `path` itself and makes the folder with mode
  // 0700, so `path` is the result once it succeeds.
  return mkdtemp(path.data()) != nullptr ? path : std::string();
}

int makeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 ? 0 : errno; }

int makeSharedFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

void removeEntry(const std::string& path) { std::remove(path.c_str()); }

}  // namespace common
