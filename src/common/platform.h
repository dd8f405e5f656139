// What differs between POSIX systems and Windows for the programs: opening
// files by name, standard streams, the current folder and the shape of a
// path. On Windows names are UTF-8 here and wide for the system, and every
// file is read and written in binary mode, so bytes stay as they are.
#ifndef VBINDENT_COMMON_PLATFORM_H_
#define VBINDENT_COMMON_PLATFORM_H_

#include <string>
#include <string_view>

// ---- Opening files --------------------------------------------------------------

// Opens the file `path` to read, in binary mode, closed for programs this
// one starts; without blocking on a FIFO where `nonBlocking` is set.
// Returns a descriptor, or -1 with errno set (EISDIR for a folder).
int openToRead(const std::string& path, bool nonBlocking = false);

// Creates the file `path`, or empties it, to write in binary mode, with
// the permissions the user's umask leaves. Returns a descriptor, or -1 with
// errno set.
int createToWrite(const std::string& path);

// ---- The process ------------------------------------------------------------------

// Puts standard input, output and error in binary mode, where a system
// has another (Windows' text mode turns LF into CR LF and stops reading at
// byte 0x1A).
void useBinaryStandardStreams();

// Makes a write past a file size limit fail with an error rather than end
// the program, where a signal would end it.
void ignoreFileSizeSignal();

// Makes a write to a pipe that no one reads any more fail with an error
// rather than end the program, where a signal would end it.
void ignoreBrokenPipeSignal();

// ---- Paths ------------------------------------------------------------------------

// True for the bytes that separate the parts of a path: the slash, and on
// Windows the backslash too.
bool isPathSeparator(char c);

// True if `path` does not depend on the current folder: /x, and on Windows
// C:\x, C:/x, \\server\share\x and \x.
bool isAbsolutePath(std::string_view path);

// The folder that holds `path`, an absolute path; a root (/, C:\, \\server\share)
// is its own.
std::string parentFolder(const std::string& path);

// `folder` and `name` joined with the system's separator, or with none if
// `folder` ends in a separator already.
std::string joinPath(std::string_view folder, std::string_view name);

// The current folder, or an empty string if it cannot be told.
std::string currentFolder();

// What is at `path`, for a file about to be read: nothing; a regular file
// this process may open to read; or something else, with the reason it
// cannot be read set in `reason` ("not a regular file" for a folder, a
// FIFO or a device, which is not opened).
enum class FileState { kMissing, kReadable, kUnreadable };
FileState regularFileState(const std::string& path, std::string& reason);

#endif  // VBINDENT_COMMON_PLATFORM_H_
