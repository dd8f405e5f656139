// The files vbfmt works on: finding them in folders, reading them, and
// rewriting them so that a file is always either as it was or wholly
// rewritten, whenever the process stops.
#ifndef VBINDENT_CMD_VBFMT_FILES_H_
#define VBINDENT_CMD_VBFMT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_names.h"

// ---- Finding files -----------------------------------------------------------

namespace vbfmt {

// True if `path`, or its last part, matches one of the shell patterns
// `excludes` (a * matches across slashes in the whole path; on Windows,
// letters match in either case).
bool isExcluded(const std::string& path, const std::vector<std::string>& excludes);

// True if `path` names a folder, or a link to one.
bool isFolder(const std::string& path);

// The files `operands` name, in order: a file (of any name) or "-" as it
// is, a folder as the source files in it and its subfolders, skipping
// hidden folders and whatever `excludes` matches, in byte order of their
// paths. A folder's path is joined to the names in it with a slash (on
// Windows, with a backslash if the folder's path has one). A file reached
// more than once is named once, where it is first reached; but each hard
// link of a file with several is a name of its own.
// A symbolic link found in a folder is followed only to a file inside
// that folder: a link out of it, which a tree from elsewhere may hold to
// have files outside it rewritten, is passed over and noted in `notes`
// (for -v). A link named as an operand is followed wherever it leads.
// Problems (a missing operand, a folder that cannot be read) are added to
// `errors`; both as one-line messages. With `documents`, a folder gives
// the Office documents in it too (see isOfficeDocumentName).
std::vector<std::string> findSourceFiles(const std::vector<std::string>& operands,
                                         const std::vector<std::string>& excludes, std::vector<std::string>& errors,
                                         std::vector<std::string>& notes, bool documents = false);

// ---- Reading ----------------------------------------------------------------

// Which file a path led to and how it was when it was read, to tell
// whether it changed before it is replaced, and what the file that
// replaces it must be given. Each system tells its own of a file.
#ifdef _WIN32
struct FileIdentity {
  std::uint32_t volumeSerial = 0;
  std::uint64_t fileIndex = 0;  // on its volume
  std::int64_t size = 0;
  long long modifiedNs = 0;
  std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_*

  bool sameFile(const FileIdentity& other) const {
    return volumeSerial == other.volumeSerial && fileIndex == other.fileIndex && size == other.size &&
           modifiedNs == other.modifiedNs;
  }
};
#else
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  long long modifiedNs = 0;
  std::uint32_t mode = 0;  // type and permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;

  bool sameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
  }
};
#endif

// Reads all of the regular file `path` (following symbolic links) into
// `text`. Returns an empty string, or the reason it could not.
std::string readSourceFile(const std::string& path, std::string& text, FileIdentity& identity);

// ---- Rewriting in place ---------------------------------------------------------

// Replaces the file `path` read as `read` with `text`: writes a temporary
// file beside it (beside the target of a symbolic link, which stays a
// link), gives it the original's owner and group, extended attributes,
// access control list, inode flags and mode, and renames it over the
// original. Left alone: a read-only file (no write bit for its owner, even
// for root), a file this process may not write, a file with several hard
// links, a file whose owner, group, attributes, access control list or
// inode flags cannot be carried over (a file of another user, unless run
// as root), and one that changed on disk since it was read into anything
// but `text` (which another run at once may have written). Returns an
// empty string, or the reason the file was left as it was.
std::string replaceFile(const std::string& path, std::string_view text, const FileIdentity& read);

// Removes the temporary files that runs stopped before they could rename
// them left in the folders of `paths` (see temporary.h). Never fails: what
// cannot be removed stays.
void removeStaleTemporaries(const std::vector<std::string>& paths);

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_FILES_H_
