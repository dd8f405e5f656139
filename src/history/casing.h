// Letter case given back: the lines of a file that equal lines of its
// committed version but for letter case get the committed letters again,
// where the letters are code (names, keywords, labels), not text in string
// literals or comments. Undoes what the VB editor does when it respells a
// name in every module of a project.
#ifndef VBINDENT_HISTORY_CASING_H_
#define VBINDENT_HISTORY_CASING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"

namespace vbfmt::history {

// libgit2 set up while one lives; it counts its users. Setting it up reads
// the system's certificates, some milliseconds: a caller that gives back
// the case of many texts keeps one alive meanwhile.
class GitLibrary {
 public:
  GitLibrary();
  ~GitLibrary();
  GitLibrary(const GitLibrary&) = delete;
  GitLibrary& operator=(const GitLibrary&) = delete;
};

// A text cut into its lines once, for restoreCase and its check.
struct TextLines {
  explicit TextLines(std::string_view text);
  // The same for a text whose lines are known to break as `breaks` says.
  TextLines(std::string_view text, LineBreaks breaks);

  std::string_view text;
  LineBreaks breaks;
  std::vector<SourceLine> lines;
};

// `working`, the bytes of a file, with the letter case of `committed`, its
// version at a revision, given back. Lines are matched by a line diff of
// the two with letter case folded and the blanks at either end of each
// line left out, and then lines that moved by their folded text. In a
// matched line only ASCII letters outside string literals and comments
// change, and not in a name that holds a byte of 0x80 or above. The text
// has the size of `working`; `linesRestored` counts the lines it changes.
std::string restoreCase(const TextLines& working, const TextLines& committed, std::size_t& linesRestored);

// True if `after` differs from `before` only in the case of ASCII letters
// outside string literals and comments of `before`, each line that
// differs having the letters a line of `committed` has: a check of
// restoreCase that reads the texts apart from it.
bool differsOnlyInCaseFrom(const TextLines& before, std::string_view after, const TextLines& committed);

}  // namespace vbfmt::history

#endif  // VBINDENT_HISTORY_CASING_H_
