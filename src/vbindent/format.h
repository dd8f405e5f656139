// The report formatter's indentation pass: normalises the spacing of every
// line of a Visual Basic code text, works out each line's nesting from its
// block keywords, and rebuilds the text indented and without blank lines.
#ifndef VBINDENT_VBINDENT_FORMAT_H_
#define VBINDENT_VBINDENT_FORMAT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "vbindent/mark.h"

namespace vbindent {

// How formatCode reads and writes line ends.
struct LineEnds {
  // A CR right before an LF is part of the line end, not of the line, as
  // in files from Windows. A CR at the very end of `code` stays text.
  bool dropCrBeforeLf = false;
  // What goes before every formatted line.
  std::string_view separator = "\n";
};

// The most indent units a line gets: deeper lines stand there too, so that
// the output grows with the input and not with the square of it. Real
// modules nest a dozen levels deep at most.
inline constexpr std::size_t kMaxIndentUnits = 100;

// Replaces `code`, a text of LF-separated lines, by its formatted form: each
// line normalised, preceded by `indentUnit` once per nesting level (at most
// kMaxIndentUnits times) and by
// the separator; lines left blank by normalising are dropped. So the result
// starts with the separator unless it is empty, and never ends with one. An
// empty `code` stays empty. Every byte other than LF, NUL and CR included,
// is ordinary text, but for a CR that `lineEnds` drops.
// The output is written over the input in `code`'s own buffer; capacity
// beyond its size is room to grow into without reallocating.
void formatCode(std::string& code, std::string_view indentUnit, LineEnds lineEnds = {});

// Calls `onLine(std::string_view)` for each line of `text`, in order. An LF
// ends a line, even an empty one; what follows the last LF is a line only if
// it is not empty. The views point into `text`. These are the lines of
// formatCode, which finds their ends as it scans them.
template <typename OnLine>
void splitToLines(std::string_view text, OnLine&& onLine) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* lineEnd = lf != nullptr ? lf : end;
    onLine(std::string_view(p, lineEnd - p));
    p = lf != nullptr ? lf + 1 : end;
  }
}

}  // namespace vbindent

#endif  // VBINDENT_VBINDENT_FORMAT_H_
