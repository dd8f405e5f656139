// The temporary files that vbfmt -i writes beside the files it replaces,
// on POSIX systems, and their removal once a run that left them behind is
// gone (their names in file_names.h). A run holds
// a lock on each of its temporary files for as long as it exists, so a
// file that no one holds a lock on was left by a run that stopped; and a
// file is only taken for one of ours when its bytes are, but for blanks and
// line ends, the start of the file it is named after, so that removing it
// loses nothing.
#ifndef VBINDENT_CMD_VBFMT_TEMPORARY_H_
#define VBINDENT_CMD_VBFMT_TEMPORARY_H_

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace vbfmt {

// A temporary file `.NAME.vbfmt-XXXXXX` beside a file NAME, open for
// writing and locked. Unless kept, it is removed when it goes; its lock
// lasts until then.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the temporary file for the file `name` in `folder`. Returns an
  // empty string, or the reason it could not.
  std::string create(const std::string& folder, std::string_view name);

  // The descriptor to write through, or -1 once closed.
  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }
  // What the file was when made: its owner, group and mode.
  const struct stat& made() const { return made_; }

  // Closes the descriptor written through, keeping the lock. Returns 0, or
  // the errno that closing reported (a write that failed late).
  int closeForWriting();

  // Says that the file was renamed over its target: it is not removed.
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  int lock_ = -1;  // a second descriptor of the same open file, which holds the lock
  struct stat made_ {};
  bool kept_ = false;
};

// Removes from `folder` the temporary files that runs stopped before they
// could rename them left behind: those no run holds a lock on, whose bytes
// are but for blanks and line ends the start of the file they are named
// after. Never fails: what cannot be proved stale, or removed, stays.
void removeStaleTemporariesIn(const std::string& folder);

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_TEMPORARY_H_
