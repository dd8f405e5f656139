// The files vbfmt works on.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "attributes.h"
#include "common/io.h"
#include "common/platform.h"
#include "file_names.h"
#include "files.h"
#include "temporary.h"

// ---- Finding files -----------------------------------------------------------

namespace vbfmt {

using common::joinPath;
using common::readAll;
using common::regularFileSize;
using common::reserveLargeBuffer;
using common::writeAll;

namespace {

std::string reason(int error) { return std::strerror(error); }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What a walk through the folder an operand names keeps track of.
struct Walk {
  const std::string& operand;  // the folder, as named
  std::string root;            // the folder as the system resolves it; empty if it could not
  const std::vector<std::string>& excludes;
  std::vector<std::string>& files;
  std::vector<std::string>& errors;
  std::vector<std::string>& notes;
  bool documents;  // Office documents are found too
};

// True if the symbolic link `path`, met in `walk`, leads to a file (not a
// folder) inside the walk's folder. A link out of it is noted: a tree from
// elsewhere must not lead vbfmt to rewrite files outside it.
bool leadsToFileInside(const std::string& path, const Walk& walk) {
  char resolved[PATH_MAX];
  struct stat info {};
  if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &info) != 0) return false;  // dangling
  const std::string_view target = resolved;
  const bool inside =
      !walk.root.empty() && (walk.root == "/" || (target.starts_with(walk.root) && target.size() > walk.root.size() &&
                                                  target[walk.root.size()] == '/'));
  if (!inside) {
    walk.notes.push_back(path + ": a symbolic link out of " + walk.operand + "; not followed");
    return false;
  }
  return !S_ISDIR(info.st_mode);
}

// The type of the entry `path` of a folder listing: the listing's own, or
// lstat's where the filesystem gives none. DT_UNKNOWN if it is gone.
unsigned char typeOf(const dirent& entry, const std::string& path) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return DT_UNKNOWN;
  if (S_ISDIR(info.st_mode)) return DT_DIR;
  if (S_ISLNK(info.st_mode)) return DT_LNK;
  return S_ISREG(info.st_mode) ? DT_REG : DT_FIFO;  // DT_FIFO: any other kind of file
}

// Adds the source files in `folder` and its subfolders to `walk.files`.
void walkFolder(const std::string& folder, const Walk& walk) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    walk.errors.push_back(folder + ": " + reason(errno));
    return;
  }
  std::vector<std::string> folders;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) walk.errors.push_back(folder + ": " + reason(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = joinPath(folder, name);
    if (isExcluded(path, walk.excludes)) continue;
    const unsigned char type = typeOf(*entry, path);
    if (type == DT_UNKNOWN) continue;  // gone since it was listed
    if (type == DT_DIR) {
      if (!name.starts_with('.')) folders.push_back(std::move(path));
      continue;
    }
    if (!isSourceFileName(name) && !(walk.documents && isOfficeDocumentName(name))) continue;
    // A link to a folder is not followed, so that no walk goes round in
    // circles; a link to a file inside the walk's folder is a file.
    if (type == DT_LNK && !leadsToFileInside(path, walk)) continue;
    walk.files.push_back(std::move(path));
  }
  closedir(dir);
  for (const std::string& sub : folders) walkFolder(sub, walk);
}

}  // namespace

bool isExcluded(const std::string& given, const std::vector<std::string>& excludes) {
  if (excludes.empty()) return false;
  std::string path = given;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  const std::string name(lastPart(path));
  return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& glob) {
    return fnmatch(glob.c_str(), path.c_str(), 0) == 0 || fnmatch(glob.c_str(), name.c_str(), 0) == 0;
  });
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> findSourceFiles(const std::vector<std::string>& operands,
                                         const std::vector<std::string>& excludes, std::vector<std::string>& errors,
                                         std::vector<std::string>& notes, bool documents) {
  std::vector<std::string> found =
      pathsOfOperands(operands, excludes, [&](const std::string& folder, std::vector<std::string>& paths) {
        char root[PATH_MAX];
        const Walk walk{folder,   realpath(folder.c_str(), root) != nullptr ? root : "", excludes, paths, errors, notes,
                        documents};
        walkFolder(folder, walk);
      });
  std::sort(notes.begin(), notes.end());
  // A file reached twice (named twice, inside a folder also named, or
  // through a symbolic link) is handled once, where it is first reached.
  // The hard links of a file are names of their own, each handled: so
  // none is passed over in silence.
  std::vector<std::string> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::set<std::string> seenLinks;
  for (std::string& path : found) {
    struct stat info {};
    bool first = true;
    if (path != "-" && stat(path.c_str(), &info) == 0) {
      char entry[PATH_MAX];
      if (info.st_nlink > 1 && realpath(path.c_str(), entry) != nullptr) {
        first = seenLinks.emplace(entry).second;
      } else {
        first = seen.emplace(info.st_dev, info.st_ino).second;
      }
    }
    if (first) files.push_back(std::move(path));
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

// The file a path finally names, past any symbolic link it is. A folder
// reached through a link is the same folder either way.
std::string resolvedPath(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

constexpr std::string_view kChangedSinceRead = "changed on disk since it was read; left unchanged";

// A reason to refuse a file, as a message says it; empty stays empty.
std::string leftUnchanged(std::string why) {
  if (!why.empty()) why += "; left unchanged";
  return why;
}

// Opens the file `target` to read what it is, not following a link.
int openOriginal(const std::string& target) {
  return open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
}

// The reason to give when the file `target` is no longer the one read:
// none if it now holds exactly `text`, as when another run at once has
// just written what this one would.
std::string changedUnlessWritten(const std::string& target, std::string_view text) {
  const int fd = openOriginal(target);
  if (fd < 0) return std::string(kChangedSinceRead);
  std::string now;
  const std::optional<std::size_t> size = regularFileSize(fd);
  const bool written = size == text.size() && readAll(fd, now) == 0 && now == text;
  close(fd);
  return written ? "" : std::string(kChangedSinceRead);
}

// ---- Rights (POSIX) ----

// Returns an empty string if this process may write the file `path` by
// its effective user and groups and the file's access control list, or
// the reason it may not (as a read-only filesystem or an immutable file).
std::string mayWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? "" : reason(errno);
}

// Gives the file open at `fd`, made as `made`, the owner and group of
// `read`. Only root may give a file away: a file that is not the
// caller's is refused rather than made theirs, as its new owner could
// change its rights and its access control list would name them. Others
// fail too when they may not give it the file's group, as its rights
// would then go to another group. Returns an empty string, or the reason.
std::string giveOwnerAndGroup(int fd, const FileIdentity& read, const struct stat& made) {
  if (made.st_uid == read.owner && made.st_gid == read.group) return {};
  if (fchown(fd, read.owner, read.group) == 0) return {};
  const int error = errno;
  if (error != EPERM) return reason(error);
  const std::string_view what = made.st_uid != read.owner ? "owner" : "group";
  return leftUnchanged("cannot give the new file its " + std::string(what) + " (" + reason(error) + ")");
}

// Writes `text` to `temporary`, the file that is to replace the one open
// at `original`, read as `read`, and gives it what the original has. Inode
// flags come before the text, as some only take on an empty file; the
// owner and the mode after it, and the set-ID bits last: writing and
// changing the owner both clear them. The new file stays mode 600 until it
// has the original's access control list, so that it never gives anyone
// more than the original did. What the original lacks is not copied: most
// files have no attributes, no access control list and no flags. Returns
// "" or the reason.
std::string writeTemporary(TemporaryFile& temporary, std::string_view text, int original, const FileIdentity& read) {
  const int fd = temporary.descriptor();
  std::string failure = leftUnchanged(copyInodeFlags(original, fd));
  if (failure.empty()) {
    if (const int error = writeAll(fd, text)) failure = reason(error);
  }
  if (failure.empty()) failure = giveOwnerAndGroup(fd, read, temporary.made());
  const AttributeKinds kinds = failure.empty() ? attributeKindsOf(original) : AttributeKinds{};
  if (failure.empty() && kinds.others) failure = leftUnchanged(copyExtendedAttributes(original, fd));
  // A new file may have an access control list of its own, from its
  // folder's default one.
  if (failure.empty() && (kinds.accessControlList || attributeKindsOf(fd).accessControlList)) {
    failure = leftUnchanged(copyPermissions(original, fd));
  }
  if (failure.empty() && fchmod(fd, read.mode & 07777) != 0) failure = reason(errno);
  const int closed = temporary.closeForWriting();
  if (failure.empty() && closed != 0) failure = reason(closed);
  return failure;
}

// Why the file `target`, which is as `info` says, is not to be replaced,
// or an empty string.
std::string refusalOf(const struct stat& info, const std::string& target) {
  if ((info.st_mode & S_IWUSR) == 0) return "read-only file; left unchanged";
  // A new file renamed over one name of several would part them.
  if (info.st_nlink > 1) {
    return "one of " + std::to_string(info.st_nlink) +
           " hard links to one file; left unchanged, as replacing it would part them";
  }
  return leftUnchanged(mayWrite(target));
}

// True if the file `target` is still the one read as `read`.
bool isStill(const std::string& target, const FileIdentity& read) {
  struct stat info {};
  return stat(target.c_str(), &info) == 0 && identityOf(info).sameFile(read);
}

}  // namespace

std::string replaceFile(const std::string& path, std::string_view text, const FileIdentity& read) {
  // Most paths name no link: they are resolved only when they are one.
  // The original stays open, so that what is checked and carried over is
  // the file that is replaced.
  std::string target = path;
  int original = openOriginal(target);
  if (original < 0 && errno == ELOOP) {
    target = resolvedPath(path);
    original = openOriginal(target);
  }
  if (original < 0) return errno == ENOENT || errno == ELOOP ? changedUnlessWritten(target, text) : reason(errno);
  struct stat info {};
  if (fstat(original, &info) != 0 || !identityOf(info).sameFile(read)) {
    close(original);
    return changedUnlessWritten(target, text);
  }
  std::string failure = refusalOf(info, target);
  TemporaryFile temporary;
  if (failure.empty()) failure = temporary.create(folderOf(target), lastPart(target));
  if (failure.empty()) failure = writeTemporary(temporary, text, original, read);
  close(original);
  if (!failure.empty()) return failure;
  // The file may still have changed while the new text was written.
  if (!isStill(target, read)) return changedUnlessWritten(target, text);
  if (rename(temporary.path().c_str(), target.c_str()) != 0) return reason(errno);
  temporary.keep();
  return {};
}

void removeStaleTemporaries(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    if (path != "-") folders.insert(folderOf(resolvedPath(path)));
  }
  for (const std::string& folder : folders) removeStaleTemporariesIn(folder);
}

}  // namespace vbfmt
