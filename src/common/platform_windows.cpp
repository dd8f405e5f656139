// What differs between systems, for Windows: names in UTF-8 go to the
// wide-character calls, and every file is opened in binary mode.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/platform.h"
#include "common/utf16.h"

namespace common {

namespace {

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The CRT's _read and _write count in an int.
std::ptrdiff_t readSome(FileDescriptor fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::ptrdiff_t writeSome(FileDescriptor fd, const char* bytes, std::size_t size) {
  return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::optional<std::size_t> regularFileSize(FileDescriptor fd) {
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::size_t>(info.st_size);
}

// Windows gives large pages only to a process allowed to lock memory, and
// only from VirtualAlloc: a string's memory is left as it is.
void adviseHugePages(char* /*data*/, std::size_t /*bytes*/) {}

FileDescriptor openToRead(const std::string& path, bool /*nonBlocking: Windows has no FIFOs to block on*/) {
  const std::wstring wide = toUtf16(path);
  const FileDescriptor fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  // Windows will not open a folder, and says only that access is denied.
  if (fd < 0 && errno == EACCES && isFolder(wide)) errno = EISDIR;
  return fd;
}

FileDescriptor createToWrite(const std::string& path) {
  const std::wstring wide = toUtf16(path);
  const FileDescriptor fd =
      _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EACCES && isFolder(wide)) errno = EISDIR;
  return fd;
}

FileDescriptor createNewToWrite(const std::string& path) {
  const std::wstring wide = toUtf16(path);
  return _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int closeFile(FileDescriptor fd) { return _close(fd) == 0 ? 0 : errno; }

void useBinaryStandardStreams() {
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

void ignoreFileSizeSignal() {}

void ignoreBrokenPipeSignal() {}

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t rootLength(std::string_view path) {
  if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isPathSeparator(path[2])) return 3;
  if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1])) {
    std::size_t parts = 0;
    for (std::size_t i = 2; i < path.size(); ++i) {
      if (isPathSeparator(path[i]) && ++parts == 2) return i + 1;
    }
    return path.size();
  }
  return !path.empty() && isPathSeparator(path[0]) ? 1 : 0;
}

char pathSeparator() { return '\\'; }

bool isAbsolutePath(std::string_view path) { return rootLength(path) > 0; }

std::string parentFolder(const std::string& path) {
  const std::size_t root = rootLength(path);
  std::size_t end = path.size();
  while (end > root && isPathSeparator(path[end - 1])) --end;
  while (end > root && !isPathSeparator(path[end - 1])) --end;
  while (end > root && isPathSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !isPathSeparator(path.back()) && !(path.size() == 2 && path[1] == ':')) path.push_back('\\');
  return path.append(name);
}

std::string currentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return toUtf8(folder);
}

namespace {

// Reads the file open at `file`, as readSmallFile does.
FileState readOpenFile(HANDLE file, std::size_t most, std::string& text, std::string& reason) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "not a regular file";
    return FileState::kUnreadable;
  }
  char chunk[std::size_t{1} << 16];
  while (text.size() <= most) {
    DWORD read = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
      reason = "error " + std::to_string(GetLastError());
      return FileState::kUnreadable;
    }
    if (read == 0) return FileState::kRead;
    text.append(chunk, read);
  }
  return FileState::kTooLarge;
}

}  // namespace

// The file is opened once, and the handle says what it is: a pipe or a
// console is never read.
FileState readSmallFile(const std::string& path, std::size_t most, std::string& text, std::string& reason) {
  text.clear();
  const std::wstring wide = toUtf16(path);
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileState::kMissing;
    if (error == ERROR_ACCESS_DENIED) {
      // Windows will not open a folder, and says only that access is denied.
      reason = isFolder(wide) ? "not a regular file" : std::strerror(EACCES);
    } else {
      reason = "error " + std::to_string(error);
    }
    return FileState::kUnreadable;
  }
  const FileState state = readOpenFile(file, most, text, reason);
  CloseHandle(file);
  if (state != FileState::kRead) text.clear();
  return state;
}

bool folderExists(const std::string& path) { return isFolder(toUtf16(path)); }

// The user's own folder for temporary files is private to the user.
std::string makePrivateFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length >= folder.size()) return {};
  folder.resize(length);
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = folder + L"vbfmt-" + std::to_wstring(device());
    if (CreateDirectoryW(path.c_str(), nullptr)) return toUtf8(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// The errno for Windows' reason a folder could not be made, so that a
// message gives the reason the same program gives on a POSIX system (a
// missing parent folder is no lack of permission).
int makeFolder(const std::string& path) {
  if (CreateDirectoryW(toUtf16(path).c_str(), nullptr)) return 0;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EACCES;
  }
}

// A new Windows folder takes the permissions of the folder above it, so
// the call is the same as for a private one.
int makeSharedFolder(const std::string& path) { return makeFolder(path); }

void removeEntry(const std::string& path) {
  const std::wstring wide = toUtf16(path);
  if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
}

}  // namespace common
