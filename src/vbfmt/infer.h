// Style inference: which house style a body of code is already written in.
// Each line that starts a statement or a comment is set against every style
// the formatter knows; the style that would leave the most of them as they
// stand is the code's own. What the code does at the ends of its lines
// (trailing blanks, line ends, a line end at the end) is its habit too.
#ifndef VBINDENT_VBFMT_INFER_H_
#define VBINDENT_VBFMT_INFER_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "vbfmt/grammar.h"
#include "vbfmt/lineend.h"
#include "vbfmt/source.h"
#include "vbfmt/style.h"

namespace vbfmt {

// Counts, for every style, how many of the lines seen so far it would keep.
class StyleTally {
 public:
  // Adds the lines of `source`, a file. A file whose block
  // structure does not balance adds nothing; returns its faults.
  std::vector<Fault> add(const SourceText& source);

  // Adds the counts of another tally.
  void add(const StyleTally& other);

  // The lines counted.
  std::size_t lines() const { return lines_; }

  // How many of them `style` would keep as they stand.
  std::size_t kept(const Style& style) const;

  // The style that keeps the most lines. Among styles that keep as many,
  // the one that differs from `preferred` in the fewest settings; so what
  // the lines do not tell (a Case style in code without Select Case) is
  // taken from `preferred`. Trailing blanks, line ends and the final line
  // end are `preferred`'s.
  Style best(const Style& preferred) const;

  // The style --infer prints: best's, with the habits of the code at the
  // ends of its lines where it has them, and `preferred`'s where it has
  // none:
  //   trailing blanks are kept when at least one file in ten carries
  //   blanks at the end of a line or on a blank line (after the designer
  //   header), and trimmed when fewer do;
  //   every line end is made LF, CR LF or CR when every file with line
  //   ends has only that kind;
  //   a file ends with a line end when every file that is not empty does,
  //   and without one when none does.
  Style inferred(const Style& preferred) const;

  // True if most blank lines after a line that `style` indents carry
  // blanks, as the Visual Basic editors leave them: a new line is indented
  // as the one before, and stays so when it stays empty. Formatted in that
  // style, the same lines are such blank lines, so the answer stays.
  bool keepsBlanksOnBlankLines(const Style& style) const;

 private:
  friend class StyleSampler;

  // A style without its width: which blocks indent and where directives go.
  static constexpr std::size_t kShapes = std::size_t{2} * 2 * 2 * 3;
  static std::size_t shapeOf(const Style& style);
  static Style withShape(Style style, std::size_t shape);
  static constexpr std::size_t kWidths = 17;  // indexed by width, 1 to 16

  std::size_t lines_ = 0;
  std::array<std::size_t, kShapes> flat_{};  // lines at level 0, kept by every width
  std::array<std::array<std::size_t, kWidths>, kShapes> spaces_{};
  std::array<std::size_t, kShapes> tabs_{};  // kept with a tab per level

  // Habits at the ends of lines, by file and by blank line.
  std::size_t files_ = 0;
  std::size_t filesWithTrailingBlanks_ = 0;
  std::array<std::size_t, kShapes> blankLinesAfterIndent_{};  // after a line the shape indents
  std::array<std::size_t, kShapes> blankLinesAfterIndentWithBlanks_{};
  std::size_t filesWithLineEnds_ = 0;
  std::array<std::size_t, kLineEndKinds> filesWithOnly_{};  // files all of whose line ends are of a kind
  std::size_t filesNotEmpty_ = 0;
  std::size_t filesEndingWithLineEnd_ = 0;
};

// The style most of the lines of `source`, a file, already
// follow, what they do not tell taken from `preferred`: the style
// --keep-file-style formats a file in. Where `preferred` trims trailing
// blanks, a file that keeps blanks on its blank lines (see
// keepsBlanksOnBlankLines) keeps those; its other lines lose theirs. A
// file whose block structure does not balance tells nothing, and gets
// `preferred`.
Style fileStyle(const SourceText& source, const Style& preferred);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_INFER_H_
