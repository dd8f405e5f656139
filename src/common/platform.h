// What differs between POSIX systems and Windows for the programs: reading
// and writing descriptors, opening files by name, standard streams, the
// current folder and the shape of a path. On Windows names are UTF-8 here
// and wide for the system, and every file is read and written in binary
// mode, so bytes stay as they are.
#ifndef VBINDENT_COMMON_PLATFORM_H_
#define VBINDENT_COMMON_PLATFORM_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// ---- Descriptors ------------------------------------------------------------------

// A descriptor of the C runtime, which the programs read and write files
// and standard streams through: POSIX's on POSIX systems, the CRT's on
// Windows. Negative for none.
using FileDescriptor = int;

// Reads up to `size` bytes from `fd` into `buffer`, as many as the system
// gives at once. Returns how many (0 at the end of the file), or -1 with
// errno set.
std::ptrdiff_t readSome(FileDescriptor fd, char* buffer, std::size_t size);

// Writes up to `size` bytes of `bytes` to `fd`, as many as the system takes
// at once. Returns how many, or -1 with errno set.
std::ptrdiff_t writeSome(FileDescriptor fd, const char* bytes, std::size_t size);

// The size of the regular file open at `fd`; nothing for a pipe, a
// terminal or anything else whose size is not known in advance.
std::optional<std::size_t> regularFileSize(FileDescriptor fd);

// Asks for the `bytes` bytes of memory at `data`, not yet written to, to be
// backed by huge pages where the system has them (Linux); elsewhere does
// nothing. Only the huge pages that lie wholly inside are asked for.
void adviseHugePages(char* data, std::size_t bytes);

// ---- Opening files --------------------------------------------------------------

// Opens the file `path` to read, in binary mode, closed for programs this
// one starts; without blocking on a FIFO where `nonBlocking` is set.
// Returns a descriptor, or -1 with errno set (EISDIR for a folder).
FileDescriptor openToRead(const std::string& path, bool nonBlocking = false);

// Creates the file `path`, or empties it, to write in binary mode, with
// the permissions the user's umask leaves. Returns a descriptor, or -1 with
// errno set.
FileDescriptor createToWrite(const std::string& path);

// Creates the new file `path` to write in binary mode, with the permissions
// the user's umask leaves; never opens what is there already, a link
// included. Returns a descriptor, or -1 with errno set (EEXIST when
// something is there).
FileDescriptor createNewToWrite(const std::string& path);

// Closes `fd`. Returns 0, or the errno of the failure.
int closeFile(FileDescriptor fd);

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

// The separator the system writes between the parts of a path.
char pathSeparator();

// True if `path` does not depend on the current folder: /x, and on Windows
// C:\x, C:/x, \\server\share\x and \x.
bool isAbsolutePath(std::string_view path);

// How long the root of `path` is: / 1; on Windows C:\ 3, \\server\share\ to
// the separator after the share, \ 1; 0 for a relative path.
std::size_t rootLength(std::string_view path);

// The folder that holds `path`, an absolute path; a root (/, C:\, \\server\share)
// is its own.
std::string parentFolder(const std::string& path);

// `folder` and `name` joined with the system's separator, or with none if
// `folder` ends in a separator already.
std::string joinPath(std::string_view folder, std::string_view name);

// The current folder, or an empty string if it cannot be told.
std::string currentFolder();

// What is at `path`, for a file about to be read whole: nothing (`path`
// or a folder on the way to it is not there); a regular file, read; one
// larger than the reader wants; or something else, with the reason it
// cannot be read.
enum class FileState { kMissing, kRead, kTooLarge, kUnreadable };

// Reads the regular file `path` into `text` (emptied first), unless it
// holds more than `most` bytes. A folder, a FIFO or a device is never read
// ("not a regular file" in `reason`), nor waited on: the file is opened
// once, without blocking, and it is what was opened that is checked, so a
// FIFO swapped in after a look at the name cannot make the reader wait.
FileState readSmallFile(const std::string& path, std::size_t most, std::string& text, std::string& reason);

// True if `path` is a folder, or a link to one: a folder to look in.
bool folderExists(const std::string& path);

// ---- Private folders --------------------------------------------------------------

// Makes a new folder, under the system's folder for temporary files, that
// only this user may use. Returns its path, or an empty string.
std::string makePrivateFolder();

// Makes the folder `path`, which only this user may use. Returns 0, or the
// errno of the failure (EEXIST when something is there already).
int makeFolder(const std::string& path);

// Makes the folder `path` with the permissions the user's umask leaves, as
// mkdir(1) does. Returns 0, or the errno of the failure (EEXIST when
// something is there already).
int makeSharedFolder(const std::string& path);

// Removes the file or the empty folder `path`, if it can.
void removeEntry(const std::string& path);

}  // namespace common

#endif  // VBINDENT_COMMON_PLATFORM_H_
