// The temporary files that vbfmt -i writes beside the files it replaces.
#include "temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/io.h"
#include "common/platform.h"
#include "files.h"

namespace vbfmt {

using common::joinPath;
using common::readAll;
using common::regularFileSize;

namespace {

// Of a name near the longest a folder allows, only as much is kept as
// leaves room for the dot before and the mark after.
constexpr std::size_t kLongestKept = std::size_t{NAME_MAX} - 1 - kTemporaryMark.size() - kTemporaryRandom;

// ---- Locks (POSIX) ----------------------------------------------------------------
// A lock held on an open file lasts while any descriptor of it is open, and
// goes with the process: so it proves the run that made the file alive.

// Locks the file open at `fd`, waiting while another holds the lock.
// Returns 0, or the errno.
int lockFile(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// True if the lock on the file open at `fd` could be had at once.
bool tryLockFile(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

// True if a filesystem cannot lock files at all, so that no run can
// prove anything with locks there.
bool locksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

// True if `path` still names the file open at `fd`; sets `open` to what
// that file is.
bool namesFile(const std::string& path, int fd, struct stat& open) {
  struct stat named {};
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// Reads the regular file `path` whole, following links; false if it is
// not one or cannot be read.
bool readRegularFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  const bool read = regularFileSize(fd).has_value() && readAll(fd, text) == 0;
  close(fd);
  return read;
}

// True if the temporary file `name` in `folder`, whose folder holds the
// files `names`, was left by a run that stopped: no run holds its lock, and
// it is but for blanks and line ends the start of a file it may be named after. Removes
// it then, still holding its lock, so that no run can take it meanwhile.
void removeIfStale(const std::string& folder, const std::string& name, const std::vector<std::string>& names) {
  const std::string_view target = temporaryFor(name);
  const std::string path = joinPath(folder, name);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return;
  struct stat info {};
  std::string temporary;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 && tryLockFile(fd) &&
      readAll(fd, temporary) == 0) {
    // A name cut short may be that of any file whose name it starts.
    const bool cut = target.size() == kLongestKept;
    const bool stale = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
      const bool named = other == target || (cut && other.starts_with(target) && temporaryFor(other).empty());
      std::string source;
      return named && readRegularFile(joinPath(folder, other), source) && isFormattedStartOf(temporary, source);
    });
    if (stale && namesFile(path, fd, info)) unlink(path.c_str());
  }
  close(fd);
}

}  // namespace

// ---- A temporary file ------------------------------------------------------------

std::string TemporaryFile::create(const std::string& folder, std::string_view name) {
  const std::string pattern =
      joinPath(folder, "." + std::string(name.substr(0, kLongestKept)) + std::string(kTemporaryMark) + "XXXXXX");
  // A run removing stale files may have found a new one before it was
  // locked, and removed it: then the name is gone, and another is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = pattern;
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      path_.clear();
      return "cannot create a file in " + folder + ": " + std::strerror(error);
    }
    const int error = lockFile(fd_);
    if (error != 0 && !locksUnsupported(error)) return std::strerror(error);
    if (namesFile(path_, fd_, made_)) break;
    close(fd_);
    fd_ = -1;
    path_.clear();
  }
  if (fd_ < 0) return "cannot create a file in " + folder + " that stays";
  lock_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return lock_ < 0 ? std::strerror(errno) : "";
}

int TemporaryFile::closeForWriting() {
  const int fd = fd_;
  fd_ = -1;
  return fd >= 0 && close(fd) != 0 ? errno : 0;
}

TemporaryFile::~TemporaryFile() {
  // Removed before the lock goes, so that no other run sees it unlocked.
  if (!kept_ && !path_.empty()) unlink(path_.c_str());
  if (fd_ >= 0) close(fd_);
  if (lock_ >= 0) close(lock_);
}

// ---- Stale temporary files -----------------------------------------------------------

void removeStaleTemporariesIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    names.emplace_back(entry->d_name);
    any = any || !temporaryFor(names.back()).empty();
  }
  closedir(dir);
  if (!any) return;
  for (const std::string& name : names) {
    if (!temporaryFor(name).empty()) removeIfStale(folder, name, names);
  }
}

}  // namespace vbfmt
