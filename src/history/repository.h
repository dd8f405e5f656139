// A file as a git revision holds it, read with libgit2: the repository
// around the file's path, the revision's tree, and the blob under the same
// path. Repositories and trees are opened once and kept for the files that
// follow; an object serves one thread.
#ifndef VBINDENT_HISTORY_REPOSITORY_H_
#define VBINDENT_HISTORY_REPOSITORY_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/casing.h"

namespace vbfmt::history {

// What a revision holds under a file's path.
struct Committed {
  enum class Status : unsigned char {
    kFound,    // `text` holds the file's bytes at the revision
    kAbsent,   // no such file there, or no repository: `reason` says why, for -v
    kFailure,  // the revision or repository cannot be read: `reason` is the error
  };
  Status status = Status::kAbsent;
  std::string text;
  std::string reason;  // one line, without the file's name
};

class Repositories {
 public:
  Repositories();
  ~Repositories();
  Repositories(const Repositories&) = delete;
  Repositories& operator=(const Repositories&) = delete;

  // The file `path` (as named, a link not followed) as `revision` (HEAD,
  // a branch, a commit, any revision git reads) of the work tree around it
  // holds it.
  Committed committedFile(const std::string& path, const std::string& revision);

  // Checks that `revision` can be read in the repository around `path`, a
  // file or folder: "" if it can or `path` is in no work tree, or else the
  // reason it cannot, one line.
  std::string checkRevision(const std::string& path, const std::string& revision);

 private:
  struct Opened;
  // The repository around the folder `folder` (absolute, links resolved),
  // or null with `committed` saying why there is none.
  Opened* repositoryAround(const std::string& folder, Committed& committed);
  // Opens the repository around `folder`, or says why there is none.
  Opened* open(const std::string& folder, Committed& committed);

  GitLibrary library_;  // set up before, and shut down after, what it opened
  std::vector<std::unique_ptr<Opened>> opened_;
  std::string lastFolder_;
  Opened* lastOpened_ = nullptr;
  Committed lastMissing_;  // why lastFolder_ has no repository
};

}  // namespace vbfmt::history

#endif  // VBINDENT_HISTORY_REPOSITORY_H_
