// The source formatter's indentation pass: re-indents a whole source file
// by its block structure and changes nothing else. Only the blanks at the
// start of each line, trailing blanks and line ends change, and the last
// two only as the style says; the designer header (but for its line ends),
// every other byte and the lines stay.
#ifndef VBINDENT_VBFMT_INDENT_H_
#define VBINDENT_VBFMT_INDENT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/check.h"
#include "vbfmt/grammar.h"
#include "vbfmt/source.h"
#include "vbfmt/style.h"

namespace vbfmt {

// Where a line of the source starts, and where what was written for it
// starts in the formatted text. Between two marks lie, in each text, the
// bytes of one line that may have changed, of lines that did not, or,
// past kLinesMarkedAlone changed lines, of a run of changed lines.
struct LineMark {
  std::size_t source = 0;
  std::size_t text = 0;

  bool operator==(const LineMark&) const = default;
};

// Whether formatSource marks where the lines that changed were written.
enum class LineMarks : bool { kOmitted, kKept };

// The changed lines the writer marks one by one; past them, it marks runs.
inline constexpr std::size_t kLinesMarkedAlone = 1024;

struct FormatResult {
  std::string text;            // the formatted source, or the source as it was
  std::vector<Fault> faults;   // of the block structure, in line order
  bool internalError = false;  // the pass broke its promise; `text` is the source
  // A line whose text holds a CR that the line ends the style asks for
  // would make part of a line end (see lineEndConflict), or that would
  // end the line once the last LF of the text went with the line ends at
  // its end; `text` is then the source, whatever `force` says.
  std::optional<Fault> lineEndFault;
  // With LineMarks::kKept and `text` formatted: the marks at both ends of
  // each line that changed, or that ends in line ends held back where the
  // file's last ones go, in order; the lines before the first, between
  // the others and after the last were written as they stood. A mark past
  // the end of the text stands at its end. Empty otherwise.
  std::vector<LineMark> marks;
};

// The line-end fault of FormatResult that `source` has before anything is
// written under `style`, if it has one: a CR of a line's text that the
// line ends the style asks for would make part of a line end.
std::optional<Fault> lineEndFaultOf(const SourceText& source, const Style& style);

// Formats `source`. When its block structure does not balance, `text` is the source
// unchanged unless `force` is set; then the text is formatted as well as
// the faults allow. Either way the faults are returned. Before anything is
// returned, the result is checked to differ from the source only as the
// style allows (see BlankCheck); if it does not, the source is returned
// and internalError set.
FormatResult formatSource(const SourceText& source, const Style& style, bool force);

// The same into `result`, whose text keeps the room it has: a caller that
// formats many files saves allocating it each time.
// With LineMarks::kKept, it also marks where each line was written.
void formatSource(const SourceText& source, const Style& style, bool force, FormatResult& result,
                  LineMarks marks = LineMarks::kOmitted);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_INDENT_H_
