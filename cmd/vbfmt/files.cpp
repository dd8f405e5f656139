// The files vbfmt works on.
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "common/io.h"
#include "common/text.h"

// ---- Finding files -----------------------------------------------------------

namespace {

std::string reason(int error) { return std::strerror(error); }

std::string_view lastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(name);
  return path;
}

// Adds the source files in `folder` and its subfolders to `files`.
void walkFolder(const std::string& folder, const std::vector<std::string>& excludes, std::vector<std::string>& files,
                std::vector<std::string>& errors) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    errors.push_back(folder + ": " + reason(errno));
    return;
  }
  std::vector<std::string> folders;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) errors.push_back(folder + ": " + reason(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = joinPath(folder, name);
    if (isExcluded(path, excludes)) continue;
    struct stat info {};
    // A link to a folder is not followed, so that no walk goes round in
    // circles; a link to a file is a file.
    if (lstat(path.c_str(), &info) != 0) continue;  // gone since it was listed
    if (S_ISDIR(info.st_mode)) {
      if (!name.starts_with('.')) folders.push_back(std::move(path));
      continue;
    }
    if (!isSourceFileName(name)) continue;
    if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))) continue;
    files.push_back(std::move(path));
  }
  closedir(dir);
  for (const std::string& sub : folders) walkFolder(sub, excludes, files, errors);
}

}  // namespace

bool isSourceFileName(std::string_view path) {
  constexpr std::array<std::string_view, 7> kExtensions = {".bas", ".cls", ".frm", ".ctl", ".dsr", ".dob", ".pag"};
  const std::string_view name = lastPart(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot);
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](std::string_view known) { return equalsIgnoringCase(extension, known); });
}

bool isExcluded(const std::string& given, const std::vector<std::string>& excludes) {
  if (excludes.empty()) return false;
  std::string path = given;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  const std::string name(lastPart(path));
  return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& glob) {
    return fnmatch(glob.c_str(), path.c_str(), 0) == 0 || fnmatch(glob.c_str(), name.c_str(), 0) == 0;
  });
}

std::vector<std::string> findSourceFiles(const std::vector<std::string>& operands,
                                         const std::vector<std::string>& excludes, std::vector<std::string>& errors) {
  std::vector<std::string> found;
  for (const std::string& operand : operands) {
    struct stat info {};
    if (operand != "-" && isExcluded(operand, excludes)) continue;
    if (operand != "-" && stat(operand.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      const std::size_t first = found.size();
      walkFolder(operand, excludes, found, errors);
      std::sort(found.begin() + static_cast<std::ptrdiff_t>(first), found.end());
    } else {
      // A file that cannot be read says so when it is read.
      found.push_back(operand);
    }
  }
  // A file reached twice (named twice, inside a folder also named, or
  // through a link) is handled once, where it is first reached.
  std::vector<std::string> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (std::string& path : found) {
    struct stat info {};
    if (path == "-" || stat(path.c_str(), &info) != 0 || seen.emplace(info.st_dev, info.st_ino).second) {
      files.push_back(std::move(path));
    }
  }
  return files;
}

// ---- Reading ----------------------------------------------------------------

namespace {

FileIdentity identityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  identity.mode = info.st_mode;
  identity.owner = info.st_uid;
  identity.group = info.st_gid;
  return identity;
}

}  // namespace

std::string readSourceFile(const std::string& path, std::string& text, FileIdentity& identity) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return reason(errno);
  struct stat info {};
  std::string failure;
  if (fstat(fd, &info) != 0) {
    failure = reason(errno);
  } else if (S_ISDIR(info.st_mode)) {
    failure = reason(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    failure = "not a regular file";
  } else {
    identity = identityOf(info);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (text.capacity() < text.size() + size) reserveLargeBuffer(text, text.size() + size);
    if (const int error = readAll(fd, text)) failure = reason(error);
  }
  close(fd);
  return failure;
}

// ---- Rewriting in place ---------------------------------------------------------

namespace {

constexpr std::string_view kTemporaryMark = ".vbfmt-";
constexpr std::size_t kTemporaryRandom = 6;  // the XXXXXX of mkostemp

// True if `name` is that of a temporary file of ours: ".NAME.vbfmt-XXXXXX".
bool isTemporaryName(std::string_view name) {
  if (!name.starts_with('.') || name.size() < 1 + kTemporaryMark.size() + kTemporaryRandom) return false;
  const std::string_view tail = name.substr(name.size() - kTemporaryRandom - kTemporaryMark.size());
  return tail.starts_with(kTemporaryMark) &&
         std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(kTemporaryMark.size()), tail.end(),
                     [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}

// The file a path finally names, past any symbolic link it is. A folder
// reached through a link is the same folder either way.
std::string resolvedPath(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Writes `text` to a new temporary file beside `target` with the mode and
// owner of `read`; sets `temporary` to its path. Returns "" or the reason.
std::string writeTemporary(const std::string& target, std::string_view text, const FileIdentity& read,
                           std::string& temporary) {
  // The name of the temporary file is the target's with a dot before and
  // the mark after; of a target whose name is near the longest a folder
  // allows, only as much is kept as leaves room for those.
  std::string name(lastPart(target));
  name.resize(std::min(name.size(), std::size_t{NAME_MAX} - 1 - kTemporaryMark.size() - kTemporaryRandom));
  temporary = joinPath(folderOf(target), "." + name + std::string(kTemporaryMark) + "XXXXXX");
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    temporary.clear();
    return "cannot create a file in " + folderOf(target) + ": " + reason(error);
  }
  int error = writeAll(fd, text);
  // The owner and the mode come after the text, and the mode last: writing
  // and changing the owner both clear the set-user-ID and set-group-ID
  // bits. Only root may give a file away; others keep what they may: the
  // group, if they are in it.
  if (error == 0 && fchown(fd, read.owner, read.group) != 0) {
    const bool notAllowed = errno == EPERM;
    if (!notAllowed || (fchown(fd, static_cast<uid_t>(-1), read.group) != 0 && errno != EPERM)) error = errno;
  }
  if (error == 0 && fchmod(fd, read.mode & 07777) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? "" : reason(error);
}

}  // namespace

std::string replaceFile(const std::string& path, std::string_view text, const FileIdentity& read) {
  const std::string target = resolvedPath(path);
  auto current = [&](FileIdentity& now) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return false;
    now = identityOf(info);
    return true;
  };
  FileIdentity now;
  if (!current(now) || !now.sameFile(read)) return "changed on disk since it was read; left unchanged";
  if ((now.mode & S_IWUSR) == 0) return "read-only file; left unchanged";
  std::string temporary;
  std::string failure = writeTemporary(target, text, read, temporary);
  // The file may still have changed while the new text was written.
  if (failure.empty() && (!current(now) || !now.sameFile(read))) {
    failure = "changed on disk since it was read; left unchanged";
  }
  if (failure.empty() && rename(temporary.c_str(), target.c_str()) != 0) failure = reason(errno);
  if (!failure.empty() && !temporary.empty()) unlink(temporary.c_str());
  return failure;
}

void removeStaleTemporaries(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    if (path != "-") folders.insert(folderOf(resolvedPath(path)));
  }
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
      if (isTemporaryName(entry->d_name)) stale.push_back(joinPath(folder, entry->d_name));
    }
    closedir(dir);
    for (const std::string& file : stale) unlink(file.c_str());
  }
}
