// What differs between systems, for Windows: names in UTF-8 go to the
// wide-character calls, and every file is opened in binary mode.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/platform.h"
#include "common/utf16.h"

namespace {

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// How long the root of `path` is: "C:\" 3, "\\server\share\" to the
// separator after the share, "\" 1; 0 for a relative path.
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

}  // namespace

int openToRead(const std::string& path, bool /*nonBlocking: Windows has no FIFOs to block on*/) {
  const std::wstring wide = toUtf16(path);
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  // Windows will not open a folder, and says only that access is denied.
  if (fd < 0 && errno == EACCES && isFolder(wide)) errno = EISDIR;
  return fd;
}

int createToWrite(const std::string& path) {
  const std::wstring wide = toUtf16(path);
  const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EACCES && isFolder(wide)) errno = EISDIR;
  return fd;
}

void useBinaryStandardStreams() {
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

void ignoreFileSizeSignal() {}

void ignoreBrokenPipeSignal() {}

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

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

FileState regularFileState(const std::string& path, std::string& reason) {
  const std::wstring wide = toUtf16(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileState::kMissing;
    reason = error == ERROR_ACCESS_DENIED ? std::strerror(EACCES) : "error " + std::to_string(error);
    return FileState::kUnreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "not a regular file";
    return FileState::kUnreadable;
  }
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    reason = std::strerror(errno);
    return FileState::kUnreadable;
  }
  _close(fd);
  return FileState::kReadable;
}
