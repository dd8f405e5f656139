// The source formatter's line scanner: cuts a source file into lines with
// their own line ends, finds the designer header that form, control and
// class files start with, and joins continued lines into logical lines cut
// into statements at the colons between them.
#ifndef VBINDENT_VBFMT_SCAN_H_
#define VBINDENT_VBFMT_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/lineend.h"

// ---- Physical lines ---------------------------------------------------------

namespace vbfmt {

// One line of a source file.
struct SourceLine {
  std::string_view text;     // without its line end
  std::string_view content;  // the text without blanks at either end, but
                             // for blanks after a CR that ends the text
  std::string_view end;      // "\n", "\r\n", "\r", or empty for a last line without one
};

// Cuts the first line off the front of `rest`, part of a file whose lines
// break as `breaks` says (see lineBreaksOf): up to and including its LF,
// where a CR right before the LF belongs to the line end and any other CR
// is text; or, in a file of lone CRs, up to and including its CR.
// Precondition: `rest` is not empty.
SourceLine takeLine(std::string_view& rest, LineBreaks breaks);

// The number of bytes of the UTF-8 byte order mark `text` starts with: 3,
// or 0 if it starts with none.
std::size_t byteOrderMarkSize(std::string_view text);

// The width in columns of the blanks `text` starts with, a tab reaching the
// next multiple of `tabWidth`. Precondition: `tabWidth` > 0.
std::size_t indentColumns(std::string_view text, std::size_t tabWidth);

// True if `text`, a line without blanks at either end, ends in the mark that
// continues a statement on the next line: an underscore that is the whole
// line or follows a blank. Whether the mark lies outside literals is the
// caller's to know.
bool endsInContinuation(std::string_view text);

// ---- The designer header ----------------------------------------------------

// The part of a file that the form designer writes and reads: the VERSION
// line, Object lines, the Begin ... End tree of controls and its
// BeginProperty ... EndProperty groups, a class's BEGIN ... END block, and
// the Attribute VB_... lines that follow. A module starts with no VERSION
// line but may start with Attribute lines.
struct DesignerHeader {
  std::size_t size = 0;          // bytes, whole lines
  std::size_t lines = 0;         // lines
  std::size_t unclosedLine = 0;  // line number of a Begin never ended, or 0
};

// Finds the header at the start of `text` (after any byte order mark),
// whose lines break as `breaks` says. A Begin that is never ended makes the
// whole text header.
DesignerHeader findDesignerHeader(std::string_view text, LineBreaks breaks);

// ---- Logical lines and statements --------------------------------------------

// The size of the line number `text` starts with, with the blanks after
// it, or 0 if it starts with none. A line number is a run of digits at the
// start of a line, followed by a blank or nothing.
std::size_t lineNumberSize(std::string_view text);

// One statement line: its physical lines joined over continuations, its
// comment left out, cut into statements at the colons between them. A colon
// inside a string literal, a date literal (#12:30:00#) or brackets
// ([A1:B2]), or before '=' (a named argument) separates nothing. A bracket
// opens only where no byte of a name stands right before it, so that the
// second byte of a double-byte character (Shift-JIS, GBK, Big5), which may
// be '[', opens nothing; no such byte is ever a quote, an apostrophe, a
// colon or '#'. A comment
// starts at an apostrophe outside literals or at a Rem statement, and goes
// on over continued lines to the end of the logical line.
class LogicalLine {
 public:
  // Starts over with `text`, the first physical line without blanks at
  // either end. Returns true if the statement goes on on the next line.
  bool start(std::string_view text);

  // Adds `text`, the next physical line of a continued statement, without
  // blanks at either end. Returns true if it goes on again.
  bool extend(std::string_view text);

  // The statements, without blanks at either end; empty ones (as between
  // two colons) included. There is always at least one.
  std::size_t statementCount() const { return stops_.size() + 1; }
  std::string_view statement(std::size_t i) const;

  // True if the line holds a comment.
  bool hasComment() const { return inComment_; }

  // While `spans` is set, adds to it the parts of each physical line
  // scanned whose letters are text rather than code, as views of that
  // line: every string literal with its quotes, and the comment (after the
  // Rem that starts one), continued comment lines whole. Null stops it.
  void recordTextSpans(std::vector<std::string_view>* spans) { textSpans_ = spans; }

 private:
  // Scans `text` for literals, separators and a comment, adding its code
  // to the line; `firstLine` says it may start with a line number, and
  // `statementStart` that a statement (perhaps Rem) starts it. Returns
  // whether the line is continued.
  bool scan(std::string_view text, bool firstLine, bool statementStart);
  std::string_view code() const { return joined_.empty() ? first_ : std::string_view(joined_); }

  std::string_view first_;            // the code of a line not continued
  std::string joined_;                // the code of a continued one
  std::vector<std::uint32_t> stops_;  // offsets of separating colons
  bool inComment_ = false;
  std::vector<std::string_view>* textSpans_ = nullptr;
};

// Reads the logical line that starts with `first`, a line that is not
// blank, into `logical`, and its physical lines into `lines`. The lines
// after `first` that continue it are cut off the front of `rest`, whose
// lines break as `breaks` says. A blank line ends a continued statement
// and stays in `rest`.
void takeLogicalLine(const SourceLine& first, std::string_view& rest, LineBreaks breaks, LogicalLine& logical,
                     std::vector<SourceLine>& lines);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_SCAN_H_
