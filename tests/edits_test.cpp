// Formatting as small edits, and indentation while a line is typed: the
// edits cover only what changed at a line's start or end and turn the
// source into the formatted text; a typed line goes where the lines above
// it alone place it.
#include "vbfmt/edits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/typing.h"

namespace {

struct EditCase {
  const char* name;
  std::string_view source;
  std::string_view formatted;
  std::vector<Edit> edits;
};

std::string applied(std::string_view source, const std::vector<Edit>& edits) {
  std::string text;
  std::size_t at = 0;
  for (const Edit& edit : edits) {
    text.append(source.substr(at, edit.begin - at)).append(edit.text);
    at = edit.end;
  }
  return text.append(source.substr(at));
}

// More edits than the source has bytes to hold, each close to the next:
// they join, all but one that is far from the rest.
std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

const std::string kCrowded = repeated(" a\n", 2000) + std::string(40, 'x') + "\n b\n";
const std::string kCrowdedFormatted = repeated("a\n", 2000) + std::string(40, 'x') + "\nb\n";
const std::string kCrowdedJoined = repeated("a\n", 1999);

TEST(BlankEdits, CoverOnlyWhatChanged) {
  const EditCase cases[] = {
      {"nothing changed", "Sub A()\n    x\nEnd Sub\n", "Sub A()\n    x\nEnd Sub\n", {}},
      {"blanks added at a line's start", "Sub A()\n  x\n", "Sub A()\n    x\n", {{10, 10, "  "}}},
      {"blanks taken away", "      x\n", "    x\n", {{4, 6, ""}}},
      {"a tab replaced", "\tx\n", "    x\n", {{0, 1, "    "}}},
      {"trailing blanks removed, the line end kept", "x  \r\ny\n", "x\r\ny\n", {{1, 3, ""}}},
      {"a blank line emptied", "x\n  \t\ny\n", "x\n\ny\n", {{2, 5, ""}}},
      {"both ends of one line", "  x  \n", "    x\n", {{2, 2, "  "}, {3, 5, ""}}},
      {"a line end changed whole", "x\r\n", "x\n", {{1, 3, "\n"}}},
      {"a final line end added", "x", "x\n", {{1, 1, "\n"}}},
      {"a final line end removed whole", "x\r\n", "x\r", {{1, 3, "\r"}}},
      {"blank lines dropped at the end", "x\n\n\n", "x\n", {{2, 4, ""}}},
      {"a CR that is text keeps its blanks", "a\r  \nb\n", "a\r  \nb\n", {}},
      {"text outside the BMP", "\xF0\x9F\x98\x80 x  \n", "\xF0\x9F\x98\x80 x\n", {{6, 8, ""}}},
      {"a byte order mark before the leading blanks", "\xEF\xBB\xBF  x = 1\r\n", "\xEF\xBB\xBFx = 1\r\n", {{3, 5, ""}}},
      {"many edits close together join, one far from them does not",
       kCrowded,
       kCrowdedFormatted,
       {{0, 5998, kCrowdedJoined}, {6041, 6042, ""}}},
      {"lines of lone CRs", "Sub A()\r  x\rEnd Sub\r", "Sub A()\r    x\rEnd Sub\r", {{10, 10, "  "}}},
      {"lone CRs made LF", "a\rb\r", "a\nb\n", {{1, 2, "\n"}, {3, 4, "\n"}}},
      {"LF made lone CRs", "a\r\nb\n", "a\rb\r", {{1, 3, "\r"}, {4, 5, "\r"}}},
  };
  for (const EditCase& c : cases) {
    const std::optional<std::vector<Edit>> edits = blankEdits(c.source, c.formatted);
    ASSERT_TRUE(edits.has_value()) << c.name;
    EXPECT_EQ(*edits, c.edits) << c.name;
    EXPECT_EQ(applied(c.source, *edits), c.formatted) << c.name;
  }
}

TEST(BlankEdits, NothingForTextsThatDifferInMore) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"x\n", "y\n"}, {"x\n", "x\ny\n"}, {"x = 1\n", "x  = 1\n"}, {"x\ny\n", "x\n"}, {"ab\n", "a b\n"},
  };
  for (const auto& [source, formatted] : cases) EXPECT_FALSE(blankEdits(source, formatted).has_value()) << source;
}

struct TypingCase {
  const char* name;
  std::string_view above;
  std::string_view line;
  std::string_view indent;
  Style style = {};
};

TEST(IndentFromAbove, PlacesATypedLineByTheLinesAbove) {
  const TypingCase cases[] = {
      {"a blank line in a procedure", "Sub A()\n", "", "    "},
      {"a blank line in an If still open", "Sub A()\n    If a Then\n", "  ", "        "},
      {"a closer moves out", "Sub A()\n    If a Then\n        x = 1\n", "        End If", "    "},
      {"Else moves out", "Sub A()\n    If a Then\n        x = 1\n", "Else", "    "},
      {"Loop moves out", "Do\n    x\n", "    Loop", ""},
      {"a Case line, and a line after it", "Sub A()\n    Select Case x\n", "        Case 1", "    "},
      {"the body of a Case", "Sub A()\n    Select Case x\n    Case 1\n", "", "        "},
      {"the line after a continued one", "Sub A()\n    x = a + _\n", "", "        "},
      {"after a single-line If", "If a Then x = 1\n", "", ""},
      {"a comment", "Sub A()\n", "' note", "    "},
      {"a label", "Sub A()\n", "  EH:", ""},
      {"a line of the designer header keeps its blanks", "VERSION 5.00\nBegin VB.Form F\n", "   Caption = 1", "   "},
      {"the first line", "", "   x", ""},
      {"with tabs", "Sub A()\n    If a Then\n", "", "\t\t", Style{.useTabs = true}},
      {"a closer of the wrong kind", "Sub A()\n    For i = 1 To 2\n", "    End If", "        "},
      {"line ends and the end of the text count for nothing", "Sub A()\n", "", "    ",
       Style{.trailingBlanks = TrailingBlanks::kKeep,
             .endOfLine = EndOfLine::kCr,
             .finalNewline = FinalNewline::kInsert}},
  };
  for (const TypingCase& c : cases) EXPECT_EQ(indentFromAbove(c.above, c.line, c.style), c.indent) << c.name;
}

}  // namespace
