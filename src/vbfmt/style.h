// The house style of the source formatter: how many columns a level of
// nesting is, whether it is written with tabs, which kinds of block indent
// their bodies, and what becomes of trailing blanks, line ends and the
// line end at the end of the file. Turns a line's nesting into the blanks
// before it.
#ifndef VBINDENT_VBFMT_STYLE_H_
#define VBINDENT_VBFMT_STYLE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vbfmt/grammar.h"
#include "vbfmt/lineend.h"

namespace vbfmt {

// Where #If, #ElseIf, #Else and #End If lines and their arms go.
enum class DirectiveStyle : unsigned char {
  kIndent,     // directives level with the code around them, arms a level in
  kFlat,       // directives and arms level with the code around them
  kColumnOne,  // directives in column 1, arms level with the code around them
};

// What becomes of the blanks at the end of lines, after the designer
// header.
enum class TrailingBlanks : unsigned char {
  kTrim,              // removed, and blank lines emptied
  kKeep,              // kept byte for byte, on blank lines too
  kKeepOnBlankLines,  // blank lines keep theirs, other lines lose theirs
};

// The line ends a file is written with.
enum class EndOfLine : unsigned char {
  kKeep,  // each line keeps its own
  kLf,    // every line ends so
  kCrLf,
  kCr,
};

// Whether a file ends with a line end.
enum class FinalNewline : unsigned char {
  kKeep,    // as it does
  kInsert,  // it does: a last line without one gets one
  kRemove,  // it does not: the line ends at the very end go
};

struct Style {
  std::size_t indentWidth = 4;      // columns a level, 1 to 16
  std::size_t tabWidth = 4;         // columns a tab reaches, in input and output
  bool useTabs = false;             // indentation written with tabs, then spaces
  bool indentCase = false;          // Case lines a level inside Select Case
  bool indentProcedureBody = true;  // bodies of Sub ... End Sub, Type, Enum
  bool indentWith = true;           // bodies of With ... End With
  DirectiveStyle directives = DirectiveStyle::kIndent;
  TrailingBlanks trailingBlanks = TrailingBlanks::kTrim;
  EndOfLine endOfLine = EndOfLine::kKeep;
  FinalNewline finalNewline = FinalNewline::kKeep;

  bool operator==(const Style&) const = default;
};

// The deepest level a line is indented to; deeper blocks stand there too,
// so that no input makes the output grow without bound.
inline constexpr std::size_t kMaxLevel = 100;

// The column (from 0) at which a line so nested and placed starts.
std::size_t columnOf(const Nesting& nesting, Placement placement, const Style& style);

// Appends to `out` the blanks that reach `columns`: spaces, or under
// useTabs as many tabs as fit and then spaces.
void appendIndent(std::string& out, std::size_t columns, const Style& style);

// The directive style named `name` ("indent", "flat", "column1"), if any.
std::optional<DirectiveStyle> parseDirectiveStyle(std::string_view name);

// The name of `directives`, as parseDirectiveStyle reads it.
std::string_view directiveStyleName(DirectiveStyle directives);

// The line end every line is given under `endOfLine`, if one is.
std::optional<LineEnd> lineEndOf(EndOfLine endOfLine);

// The end of line that gives every line `end`.
EndOfLine endOfLineOf(LineEnd end);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_STYLE_H_
