// --case-from and vbfmt_case_from for the command line: a file gets back
// the letter case that a git revision has in its lines that changed only
// in case (see history/casing.h), checked before it is formatted. A build
// without the history room (VBFMT_CASE_FROM 0) refuses them.
#ifndef VBINDENT_CMD_VBFMT_CASE_FROM_H_
#define VBINDENT_CMD_VBFMT_CASE_FROM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "vbfmt/source.h"

namespace vbfmt {

// What giving a file its committed letter case gave.
struct CaseRestored {
  bool restored = false;  // `text` holds the file with letters given back
  std::string text;
  std::string failure;  // one line without the file's name: the file is left as it was
  std::string note;     // for -v: what was done, or why the letters stay as they are
};

// Gives files the letter case of a revision, keeping the repositories it
// opens for the files that follow. One serves one thread.
class CaseRestorer {
 public:
  CaseRestorer();
  ~CaseRestorer();
  CaseRestorer(CaseRestorer&&) noexcept;
  CaseRestorer& operator=(CaseRestorer&&) noexcept;

  // `source`, the file `path` (null for standard input without
  // --stdin-filename), with the letter case `revision` has.
  CaseRestored restore(const std::string* path, const SourceText& source, const std::string& revision);

  // "" if `revision` can be read in the repository around `path`, a file
  // or folder named on the command line, or `path` is in none; else why not.
  std::string checkRevision(const std::string& path, const std::string& revision);

 private:
  struct Repositories;
  std::unique_ptr<Repositories> repositories_;
};

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_CASE_FROM_H_
