// Whole code texts: how marks become indentation and which lines are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "vbindent/format.h"

namespace {

using namespace std::string_literals;

// Runs whole texts through the formatter and compares the result byte for byte, so a case fixes
// indentation, dropped blank lines and line ends at once. The separator goes before each line kept
// and not after it: "a\nb\n" gives "\na\nb", and a text with no line kept gives "". The tables go
// through formatted(); the tests of the indent unit and of line splitting call the library
// directly.
struct CodeCase {
  const char* name;
  // Strings rather than character pointers, so that the case with NUL bytes, written with the s
  // suffix, keeps its full length.
  std::string in;
  std::string out;
};

// formatCode rewrites its argument in place, so the text is taken by value and the table's input
// stays whole for the next use.
std::string formatted(std::string code, vbindent::LineEnds lineEnds = {}) {
  vbindent::formatCode(code, "    ", lineEnds);
  return code;
}

// A continued statement gets one extra unit however many lines it runs on, on top of the level its
// first line opened: after "If a And _" the next line stands at 8 and the body at 4. A closer or
// middle line in that place still takes one unit off, so "End Sub" after "x = _" stands at 4 and
// the line after it at 0.
TEST(FormatCode, Scenarios) {
  const CodeCase cases[] = {
      {"empty stays empty", "", ""},
      {"a lone LF becomes empty", "\n", ""},
      {"only blanks becomes empty", "\n  \n\t \t\n\n", ""},
      {"plain lines", "a\nb\n", "\na\nb"},
      {"no final LF", "a\nb", "\na\nb"},
      {"input indentation is thrown away", "\t\tx\n        y\n", "\nx\ny"},
      {"If Else End If", "If a Then\nb\nElse\nc\nEnd If\nd", "\nIf a Then\n    b\nElse\n    c\nEnd If\nd"},
      {"Select Case inside a Sub", "Sub S()\nSelect Case x\nCase 1\ny\nCase Else\nz\nEnd Select\nEnd Sub",
       "\nSub S()\n    Select Case x\n    Case 1\n        y\n    Case Else\n        z\n    End Select\nEnd Sub"},
      {"deep nesting", "For i\nFor j\nFor k\nDo\nx\nLoop\nNext\nNext\nNext\ny",
       "\nFor i\n    For j\n        For k\n            Do\n                x\n            Loop\n"
       "        Next\n    Next\nNext\ny"},
      {"single-line If keeps the level", "Sub S()\nIf a Then b = 1\nc\nEnd Sub",
       "\nSub S()\n    If a Then b = 1\n    c\nEnd Sub"},
      {"block If with a comment opens a block", "If x Then ' why\ny\nEnd If\nz",
       "\nIf x Then  ' why\n    y\nEnd If\nz"},
      {"surplus closers stay at zero", "End If\nx\nNext\nNext\ny\nIf a Then\nb\nEnd If",
       "\nEnd If\nx\nNext\nNext\ny\nIf a Then\n    b\nEnd If"},
      {"a middle line at zero", "Else\nx", "\nElse\nx"},
      {"continued statement", "Sub S()\nx = a + _\nb + _\nc\ny\nEnd Sub",
       "\nSub S()\n    x = a + _\n        b + _\n        c\n    y\nEnd Sub"},
      {"a blank line takes the extra unit", "x = a _\n\ny", "\nx = a _\ny"},
      {"a continued opener", "If a And _\nb Then\nc\nEnd If\nd", "\nIf a And _\n        b Then\n    c\nEnd If\nd"},
      {"a closer after a continued line", "Sub S()\nx = _\nEnd Sub\ny", "\nSub S()\n    x = _\n    End Sub\ny"},
      {"a middle line after a continued line", "If a Then\nx = _\nElse\ny\nEnd If",
       "\nIf a Then\n    x = _\n    Else\n    y\nEnd If"},
      {"continued line at the end", "x = _", "\nx = _"},
      {"an underscore alone after indentation", "x = a +\n    _\ny\n\t_\nz", "\nx = a +\n_\n    y\n_\nz"},
      {"comment lines stand one space in", "Sub S()\n' note\n  x = 1 '  why\nEnd Sub",
       "\nSub S()\n     ' note\n    x = 1  '  why\nEnd Sub"},
      {"CR is an ordinary byte", "If a Then\r\nx\r\n\r\nEnd If\r", "\nIf a Then\r\nx\r\n\r\nEnd If\r"},
      {"NUL is an ordinary byte", "\0a\nIf b Then\n\0\nEnd If\n\0"s, "\n\0a\nIf b Then\n    \0\nEnd If\n\0"s},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(formatted(c.in), c.out) << c.name;
  }
}

// With dropCrBeforeLf a line is judged without its CR, so "If a Then" opens a block here but not
// in the case above where CR is an ordinary byte. A CR with no LF after it stays part of the line:
// "Loop\r" at the end is no closer and is indented as the body of Do.
TEST(FormatCode, WindowsLineEnds) {
  const vbindent::LineEnds windows{.dropCrBeforeLf = true, .separator = "\r\n"};
  const CodeCase cases[] = {
      {"CR LF lines", "If a Then\r\nx\r\nEnd If\r\n", "\r\nIf a Then\r\n    x\r\nEnd If"},
      {"a lone CR stays", "a\rb\r\n\r\n", "\r\na\rb"},
      {"only the CR right before the LF goes", "x\r\r\n", "\r\nx\r"},
      {"a CR at the very end stays", "Do\r\nLoop\r", "\r\nDo\r\n    Loop\r"},
      {"continued before CR LF", "x = a _\r\nb\r\n", "\r\nx = a _\r\n    b"},
      {"blanks before CR LF", "x   \r\n", "\r\nx "},
      {"in a comment", "' c\r\nx ' d\r\n", "\r\n ' c\r\nx  ' d"},
      {"in an open literal", "s = \"ab\r\n\"\r\n", "\r\ns = \"ab\r\n\""},
      {"after a literal", "s = \"a\"\r\n", "\r\ns = \"a\""},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(formatted(c.in, windows), c.out) << c.name;
  }
}

TEST(FormatCode, UsesTheIndentUnitGiven) {
  std::string code = "Do\nx\nLoop";
  vbindent::formatCode(code, "\t");
  EXPECT_EQ(code, "\nDo\n\tx\nLoop");
}

TEST(FormatCode, LongAndDeepInputsKeepEveryLine) {
  // Deep nesting makes the output far longer than the input, so the output
  // buffer has to grow several times along the way. Past the deepest
  // indentation, lines stand there, and the levels still count: the
  // closers come back out as they went in.
  constexpr std::size_t kDepth = 2000;
  std::string code;
  for (std::size_t i = 0; i < kDepth; ++i) code += "Do\n";
  code += "x = 1 _\n";
  code += "y\n";
  for (std::size_t i = 0; i < kDepth; ++i) code += "Loop\n";
  // Only the width is capped, at 100 units: level 3 gives 12 blanks, levels 100 and 2001 both give
  // 400.
  auto indented = [](std::size_t level) { return std::string(4 * std::min<std::size_t>(level, 100), ' '); };
  std::string expected;
  for (std::size_t i = 0; i < kDepth; ++i) expected.append("\n").append(indented(i)).append("Do");
  expected.append("\n").append(indented(kDepth)).append("x = 1 _");
  expected.append("\n").append(indented(kDepth + 1)).append("y");
  // The index is tested before it is lowered, so the body sees 1999 down to 0 and the unsigned
  // value never has to go below zero there.
  for (std::size_t i = kDepth; i-- > 0;) expected.append("\n").append(indented(i)).append("Loop");
  EXPECT_EQ(formatted(code), expected);
}

TEST(SplitToLines, EmptyLinesCountButNotATrailingOne) {
  struct {
    std::string_view text;
    std::vector<std::string_view> lines;
  } const cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {"a\r\nb\r", {"a\r", "b\r"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> lines;
    // The views are compared after the split returns, so they must stay valid beyond the callback.
    vbindent::splitToLines(c.text, [&](std::string_view line) { lines.push_back(line); });
    EXPECT_EQ(lines, c.lines) << "text «" << c.text << "»";
  }
}

}  // namespace
