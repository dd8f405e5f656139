// The files vbfmt works on, on Windows: names in UTF-8 go to the
// wide-character calls, files are read in binary mode, and a file is
// rewritten through a temporary file beside it, flushed to disk and moved
// over the original in one step.
#include <fcntl.h>
#include <io.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "common/io.h"
#include "common/platform.h"
#include "common/utf16.h"
#include "file_names.h"
#include "files.h"

namespace vbfmt {

using common::isPathSeparator;
using common::joinPath;
using common::readAll;
using common::reserveLargeBuffer;
using common::toUtf16;
using common::toUtf8;
using common::writeAll;

namespace {

// ---- Handles and what Windows says -------------------------------------------------

// Owns a handle from CreateFileW.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&&) = delete;
  Handle& operator=(Handle&&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// Owns a search from FindFirstFileW.
class Search {
 public:
  explicit Search(const std::string& folder, WIN32_FIND_DATAW& found)
      : handle_(FindFirstFileExW(toUtf16(joinPath(folder, "*")).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH)) {}
  ~Search() {
    if (valid()) FindClose(handle_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  Search(Search&&) = delete;
  Search& operator=(Search&&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool next(WIN32_FIND_DATAW& found) const { return FindNextFileW(handle_, &found) != 0; }

 private:
  HANDLE handle_;
};

// The reason for Windows' error `error`: for the common ones, the words the
// C library uses on every system; for the rest, Windows' own.
std::string reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
      return std::strerror(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::strerror(ENOMEM);
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length != 0 ? toUtf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

std::string lastReason() { return reason(GetLastError()); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `path`, a file or a folder, to read what it is, not its bytes.
HANDLE openToInspect(const std::string& path) {
  return CreateFileW(toUtf16(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.volumeSerial = info.dwVolumeSerialNumber;
  identity.fileIndex = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  const std::uint64_t ticks =
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  identity.modifiedNs = static_cast<long long>(ticks) * 100;  // FILETIME counts tenths of microseconds
  identity.attributes = info.dwFileAttributes;
  return identity;
}

// The identity of the file `path` names, following links, and how many
// hard links it has; false if it cannot be told.
bool currentIdentity(const std::string& path, FileIdentity& identity, DWORD* links = nullptr) {
  const Handle file(openToInspect(path));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || GetFileInformationByHandle(file.get(), &info) == 0) return false;
  identity = identityOf(info);
  if (links != nullptr) *links = info.nNumberOfLinks;
  return true;
}

// `path` from the root, as Windows completes it; `path` itself if it
// cannot.
std::string fullPath(const std::string& path) {
  const std::wstring wide = toUtf16(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return toUtf8(full);
}

// The path of the file or folder `path` finally names, past any link or
// junction, as Windows gives it (\\?\C:\x as C:\x, \\?\UNC\server\share\x as
// \\server\share\x); empty if it cannot be told.
std::string finalPathOf(const std::string& path) {
  const Handle file(openToInspect(path));
  if (!file.valid()) return {};
  std::wstring resolved(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file.get(), resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
  if (length == 0 || length >= resolved.size()) return {};
  resolved.resize(length);
  if (resolved.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + toUtf8(std::wstring_view(resolved).substr(8));
  if (resolved.starts_with(L"\\\\?\\")) return toUtf8(std::wstring_view(resolved).substr(4));
  return toUtf8(resolved);
}

// ---- Finding files -----------------------------------------------------------

// The separator to join names to `folder` with: a backslash if the user
// wrote one, else the slash every system takes.
char separatorFor(std::string_view folder) { return folder.find('\\') != std::string_view::npos ? '\\' : '/'; }

std::string joinWith(std::string_view folder, std::string_view name, char separator) {
  std::string path(folder);
  if (!path.empty() && !isPathSeparator(path.back()) && !(path.size() == 2 && path[1] == ':'))
    path.push_back(separator);
  return path.append(name);
}

bool has(DWORD attributes, DWORD flag) { return (attributes & flag) != 0; }

// What a walk through the folder an operand names keeps track of.
struct Walk {
  const std::string& operand;  // the folder, as named
  char separator;              // to join names to folders with
  std::string root;            // the folder as Windows resolves it; empty if it could not
  const std::vector<std::string>& excludes;
  std::vector<std::string>& files;
  std::vector<std::string>& errors;
  std::vector<std::string>& notes;
  bool documents;  // Office documents are found too
};

// True if the link `path` to a file, met in `walk`, leads to a file inside
// the walk's folder. A link out of it is noted: a tree from elsewhere must
// not lead vbfmt to rewrite files outside it.
bool leadsToFileInside(const std::string& path, const Walk& walk) {
  const std::string target = finalPathOf(path);
  if (target.empty()) return false;  // dangling
  const std::string& root = walk.root;
  const bool inside = !root.empty() && target.size() > root.size() && target.starts_with(root) &&
                      (isPathSeparator(root.back()) || isPathSeparator(target[root.size()]));
  if (!inside) walk.notes.push_back(path + ": a symbolic link out of " + walk.operand + "; not followed");
  return inside;
}

// Adds the source files in `folder` and its subfolders to `walk.files`.
void walkFolder(const std::string& folder, const Walk& walk) {
  const char separator = walk.separator;
  const std::vector<std::string>& excludes = walk.excludes;
  std::vector<std::string>& files = walk.files;
  std::vector<std::string>& errors = walk.errors;
  WIN32_FIND_DATAW found{};
  const Search search(folder, found);
  if (!search.valid()) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) errors.push_back(folder + ": " + reason(error));
    return;
  }
  std::vector<std::string> folders;
  do {
    const std::string name = toUtf8(found.cFileName);
    if (name == "." || name == "..") continue;
    std::string path = joinWith(folder, name, separator);
    if (isExcluded(path, excludes)) continue;
    const DWORD attributes = found.dwFileAttributes;
    if (has(attributes, FILE_ATTRIBUTE_DIRECTORY)) {
      // Hidden folders are skipped, by name or by attribute; and a link or
      // junction to a folder is not followed, so that no walk goes round in
      // circles.
      if (!name.starts_with('.') && !has(attributes, FILE_ATTRIBUTE_HIDDEN) &&
          !has(attributes, FILE_ATTRIBUTE_REPARSE_POINT)) {
        folders.push_back(std::move(path));
      }
      continue;
    }
    if (!isSourceFileName(name) && !(walk.documents && isOfficeDocumentName(name))) continue;
    // A link to a file inside the walk's folder is a file.
    if (has(attributes, FILE_ATTRIBUTE_REPARSE_POINT) && !leadsToFileInside(path, walk)) continue;
    files.push_back(std::move(path));
  } while (search.next(found));
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) errors.push_back(folder + ": " + reason(error));
  for (const std::string& sub : folders) walkFolder(sub, walk);
}

}  // namespace

bool isExcluded(const std::string& given, const std::vector<std::string>& excludes) {
  if (excludes.empty()) return false;
  std::string path = given;
  while (path.size() > 1 && isPathSeparator(path.back())) path.pop_back();
  const std::wstring widePath = toUtf16(path);
  const std::wstring name = toUtf16(lastPart(path));
  return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& glob) {
    const std::wstring pattern = toUtf16(glob);
    return PathMatchSpecExW(widePath.c_str(), pattern.c_str(), PMSF_NORMAL) == S_OK ||
           PathMatchSpecExW(name.c_str(), pattern.c_str(), PMSF_NORMAL) == S_OK;
  });
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(toUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && has(attributes, FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> findSourceFiles(const std::vector<std::string>& operands,
                                         const std::vector<std::string>& excludes, std::vector<std::string>& errors,
                                         std::vector<std::string>& notes, bool documents) {
  std::vector<std::string> found =
      pathsOfOperands(operands, excludes, [&](const std::string& folder, std::vector<std::string>& paths) {
        const Walk walk{folder, separatorFor(folder), finalPathOf(folder), excludes, paths, errors, notes, documents};
        walkFolder(folder, walk);
      });
  std::sort(notes.begin(), notes.end());
  // A file reached twice (named twice, inside a folder also named, or
  // through a symbolic link) is handled once, where it is first reached.
  // The hard links of a file are names of their own, each handled: so
  // none is passed over in silence.
  std::vector<std::string> files;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::set<std::string> seenLinks;
  for (std::string& path : found) {
    FileIdentity identity;
    DWORD links = 1;
    bool first = true;
    if (path != "-" && currentIdentity(path, identity, &links)) {
      first = links > 1 ? seenLinks.emplace(fullPath(path)).second
                        : seen.emplace(identity.volumeSerial, identity.fileIndex).second;
    }
    if (first) files.push_back(std::move(path));
  }
  return files;
}

// ---- Reading ----------------------------------------------------------------

std::string readSourceFile(const std::string& path, std::string& text, FileIdentity& identity) {
  // Others may go on reading and writing the file meanwhile; a change is
  // seen before the file is replaced.
  Handle file(CreateFileW(toUtf16(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return lastReason();
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return "not a regular file";
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.get(), &info) == 0) return lastReason();
  if (has(info.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY)) return std::strerror(EISDIR);
  identity = identityOf(info);
  const auto size = static_cast<std::size_t>(identity.size);
  if (text.capacity() < text.size() + size) reserveLargeBuffer(text, text.size() + size);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) return std::strerror(errno);
  file.release();  // closed with fd
  const int error = readAll(fd, text);
  _close(fd);
  return error == 0 ? "" : std::strerror(error);
}

// ---- Rewriting in place ---------------------------------------------------------

namespace {

// Of a name near the longest a folder allows (255 UTF-16 units), only as
// much is kept as leaves room for the dot before and the mark after.
constexpr std::size_t kLongestKept = std::size_t{255} - 1 - kTemporaryMark.size() - kTemporaryRandom;

std::string folderOf(const std::string& path) {
  const std::string_view name = lastPart(path);
  if (name.size() == path.size()) return ".";
  std::string folder = path.substr(0, path.size() - name.size());
  if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':')) folder.pop_back();
  return folder;
}

// The file a path finally names, past any symbolic link it is; the path
// itself if it is no link.
std::string resolvedPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(toUtf16(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !has(attributes, FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  std::string resolved = finalPathOf(path);
  return resolved.empty() ? path : resolved;
}

// Six random letters and digits for a temporary file's name.
std::string randomLetters() {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string letters;
  for (std::size_t i = 0; i < kTemporaryRandom; ++i) letters.push_back(kLetters[pick(device)]);
  return letters;
}

// Writes `text` to a new temporary file beside `target`, flushed to disk,
// and gives it the attributes of `read`; sets `temporary` to its path.
// Returns "" or the reason. No other program may open the file while it
// is written, nor another run of vbfmt remove it then.
std::string writeTemporary(const std::string& target, std::string_view text, const FileIdentity& read,
                           std::string& temporary) {
  // Names of up to 255 UTF-16 units are what every Windows volume takes.
  std::wstring name = toUtf16(lastPart(target));
  name.resize(std::min(name.size(), kLongestKept));
  if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();  // half a pair
  const std::string folder = folderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = joinPath(folder, "." + toUtf8(name) + std::string(kTemporaryMark) + randomLetters());
    Handle file(
        CreateFileW(toUtf16(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      const std::string why = lastReason();
      temporary.clear();
      return std::string("cannot create a file in ").append(folder).append(": ").append(why);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_WRONLY | _O_BINARY);
    if (fd < 0) return std::strerror(errno);
    int error = writeAll(fd, text);
    std::string failure = error != 0 ? std::strerror(error) : "";
    if (failure.empty() && FlushFileBuffers(file.get()) == 0) failure = lastReason();
    file.release();  // closed with fd
    if (_close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
    // The file takes the original's attributes: hidden, system, archive.
    if (failure.empty() && read.attributes != 0 &&
        SetFileAttributesW(toUtf16(temporary).c_str(), read.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) == 0) {
      failure = lastReason();
    }
    return failure;
  }
  temporary.clear();
  return "cannot create a file in " + folder + ": too many tries";
}

}  // namespace

std::string replaceFile(const std::string& path, std::string_view text, const FileIdentity& read) {
  const std::string target = resolvedPath(path);
  constexpr std::string_view kChangedSinceRead = "changed on disk since it was read; left unchanged";
  FileIdentity now;
  DWORD links = 1;
  if (!currentIdentity(target, now, &links) || !now.sameFile(read)) return std::string(kChangedSinceRead);
  // Checked here, as some systems (Wine among them) let a file be renamed
  // over one whose read-only attribute is set.
  if (has(now.attributes, FILE_ATTRIBUTE_READONLY)) return "read-only file; left unchanged";
  // A new file moved over one name of several would part them.
  if (links > 1) {
    return "one of " + std::to_string(links) +
           " hard links to one file; left unchanged, as replacing it would part them";
  }
  std::string temporary;
  std::string failure = writeTemporary(target, text, read, temporary);
  // The file may still have changed while the new text was written.
  if (failure.empty() && (!currentIdentity(target, now) || !now.sameFile(read))) failure = kChangedSinceRead;
  if (failure.empty()) {
    const std::wstring wideTemporary = toUtf16(temporary);
    if (MoveFileExW(wideTemporary.c_str(), toUtf16(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      const DWORD error = GetLastError();
      failure = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION
                    ? "in use by another program; left unchanged"
                    : reason(error);
    }
  }
  if (!failure.empty() && !temporary.empty()) DeleteFileW(toUtf16(temporary).c_str());
  return failure;
}

namespace {

// Removes the temporary file `name` in `folder`, whose folder holds the
// files `names`, if a run that stopped left it: no run has it open (each
// keeps its own open, shared with none, while it exists), and it is but
// for blanks and line ends the start of a file it may be named after. It is removed
// through the handle that proved so, so that no run can take it meanwhile.
void removeIfStale(const std::string& folder, const std::string& name, const std::vector<std::string>& names) {
  const std::string_view target = temporaryFor(name);
  Handle file(CreateFileW(toUtf16(joinPath(folder, name)).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return;
  std::string temporary;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0 || readAll(fd, temporary) != 0) return;
  // A name cut short may be that of any file whose name it starts.
  const bool cut = toUtf16(target).size() >= kLongestKept - 1;
  const bool stale = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
    const bool named = other == target || (cut && other.starts_with(target) && temporaryFor(other).empty());
    std::string source;
    FileIdentity ignored;
    return named && readSourceFile(joinPath(folder, other), source, ignored).empty() &&
           isFormattedStartOf(temporary, source);
  });
  if (stale) {
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
  }
  file.release();  // closed with fd
  _close(fd);
}

}  // namespace

void removeStaleTemporaries(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    if (path != "-") folders.insert(folderOf(resolvedPath(path)));
  }
  for (const std::string& folder : folders) {
    WIN32_FIND_DATAW found{};
    const Search search(folder, found);
    if (!search.valid()) continue;
    std::vector<std::string> names;
    bool any = false;
    do {
      names.push_back(toUtf8(found.cFileName));
      any = any || !temporaryFor(names.back()).empty();
    } while (search.next(found));
    if (!any) continue;
    for (const std::string& name : names) {
      if (!temporaryFor(name).empty()) removeIfStale(folder, name, names);
    }
  }
}

}  // namespace vbfmt
