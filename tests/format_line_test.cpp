// One line at a time: normalised spacing, block kind and continuation.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "vbindent/format.h"

namespace {

using common::toLower;

using namespace std::string_view_literals;

// Checks what the formatter makes of a single line with no knowledge of its neighbours: the
// respaced text and a mark that says how the line moves the indentation. The low bits of the mark
// are 0 for a plain line, 1 for an opener, 2 for a closer and 3 for a middle line; 0x80 is added
// when the line is continued, so 0x83 is a continued middle line. The last tests take the keyword
// match, the search for Then and the lowering of letters on their own.
struct LineCase {
  std::string_view in;
  std::string_view normalized;
  int mark;
};

void expectLines(std::initializer_list<LineCase> cases) {
  // One string serves all the cases and starts out filled, so a call that appended, or left the
  // text alone for an empty line, would fail.
  std::string text = "stale";
  for (const LineCase& c : cases) {
    const int mark = vbindent::formatAndMarkLine(c.in, text);
    EXPECT_EQ(text, c.normalized) << "line «" << c.in << "»";
    EXPECT_EQ(mark, c.mark) << "line «" << c.in << "»";
  }
}

// Leading blanks go altogether, while a run at the end shrinks to one byte like a run in the
// middle. CR is not a blank, so it neither joins a run nor disappears.
TEST(FormatAndMarkLine, CutsBlankRunsOutsideLiteralsAndComments) {
  expectLines({
      {"", "", 0},
      {"    x   =  1", "x = 1", 0},
      {"x = 1   ", "x = 1 ", 0},
      {"\t \tx", "x", 0},
      {"x\t  = 1", "x\t= 1", 0},  // a run keeps its first byte
      {"x \t\t= 1", "x = 1", 0},
      {"a\0  b"sv, "a\0 b"sv, 0},  // NUL is an ordinary byte
      {"x\r  y\r", "x\r y\r", 0},
      {"\xE9t\xE9  =  1", "\xE9t\xE9 = 1", 0},
  });
}

// A doubled quote does not end the protection, so the blanks after ""hi"" stay. A literal left
// open reaches to the end of the line, and an apostrophe in it starts no comment.
TEST(FormatAndMarkLine, CopiesLiteralsAsTheyStand) {
  expectLines({
      {R"(s  =  "a   'b"   'c)", R"(s = "a   'b"  'c)", 0},
      {R"(s = "say ""hi""   "  &  t)", R"(s = "say ""hi""   " & t)", 0},
      {R"(s = "open   'x)", R"(s = "open   'x)", 0},
      {R"(""  "")", R"("" "")", 0},
  });
}

// The space is added to whatever is left before the apostrophe: none becomes one, and one becomes
// two. From the apostrophe on nothing is cut, not even blanks at the end. Rem gets no such
// treatment and is respaced like code.
TEST(FormatAndMarkLine, SetsACommentOffByOneSpace) {
  expectLines({
      {"' note", " ' note", 0},
      {"   '   note  ", " '   note  ", 0},
      {"x = 1 ' a  b", "x = 1  ' a  b", 0},
      {"x = 1' a", "x = 1 ' a", 0},
      {"Rem  old  style", "Rem old style", 0},
  });
}

// An If opens a block unless something follows Then. A tab or an underscore there counts as
// something, so "If x Then _" is only continued, while "If a And _" has no Then yet and is both
// opener and continued.
TEST(FormatAndMarkLine, MarksIfLines) {
  expectLines({
      {"If x Then", "If x Then", 1},
      {"IF X THEN", "IF X THEN", 1},
      {"  If   x  Then", "If x Then", 1},
      {"If x Then ", "If x Then ", 1},
      {"If x Then\t", "If x Then\t", 0},
      {"If x Then y = 1", "If x Then y = 1", 0},
      {"If x Then ' note", "If x Then  ' note", 1},
      {R"(If s = "it's" Then ' c)", R"(If s = "it's" Then  ' c)", 1},
      {"If x Then y = 1 ' note", "If x Then y = 1  ' note", 0},
      {"If x Then\t' note", "If x Then\t ' note", 0},
      {"If x = athens", "If x = athens", 0},
      {"If", "If", 1},
      {"If a And _", "If a And _", 0x81},
      {"If x Then _", "If x Then _", 0x80},
      {"Ifx Then", "Ifx Then", 0},
  });
}

TEST(FormatAndMarkLine, MarksOpeners) {
  expectLines({
      {"Do", "Do", 1},
      {"Do While x", "Do While x", 1},
      {"For Each c In s", "For Each c In s", 1},
      {"with f", "with f", 1},
      {"Select Case x", "Select Case x", 1},
      {"Sub Main()", "Sub Main()", 1},
      {"Private Sub Form_Load()", "Private Sub Form_Load()", 1},
      {"Public  Static   Function F()", "Public Static Function F()", 1},
      {"Friend Static Property Let P(v)", "Friend Static Property Let P(v)", 1},
      {"Static Sub S()", "Static Sub S()", 1},
      {"Property Get P()", "Property Get P()", 1},
      {"Public Type Point", "Public Type Point", 1},
      {"Type", "Type", 1},
  });
}

// "End   If" matches because the runs are cut before the keyword is looked for. "Else If y Then"
// counts as a middle line by its first word and opens no second block.
TEST(FormatAndMarkLine, MarksClosersAndMiddles) {
  expectLines({
      {"End If", "End If", 2},
      {"End   If", "End If", 2},
      {"END SELECT", "END SELECT", 2},
      {"End With", "End With", 2},
      {"End Sub", "End Sub", 2},
      {"End Function", "End Function", 2},
      {"End Property", "End Property", 2},
      {"End Type", "End Type", 2},
      {"Loop Until x", "Loop Until x", 2},
      {"Next", "Next", 2},
      {"Next i", "Next i", 2},
      {"Else", "Else", 3},
      {"ElseIf y Then", "ElseIf y Then", 3},
      {"Else If y Then", "Else If y Then", 3},
      {"Case Else", "Case Else", 3},
      {"Case 1, 2", "Case 1, 2", 3},
  });
}

TEST(FormatAndMarkLine, LeavesOtherLinesPlain) {
  expectLines({
      {R"(Private Declare Function F Lib "k" ())", R"(Private Declare Function F Lib "k" ())", 0},
      {"Exit Sub", "Exit Sub", 0},
      {"While x", "While x", 0},
      {"Wend", "Wend", 0},
      {"Enum E", "Enum E", 0},
      {"End Enum", "End Enum", 0},
      {"Doit", "Doit", 0},
      {"Public x As Long", "Public x As Long", 0},
      {"End", "End", 0},
      {"End\tIf", "End\tIf", 0},
      {"End If\r", "End If\r", 0},
      {"Else:", "Else:", 0},
      {"Do: x = x + 1: Loop", "Do: x = x + 1: Loop", 0},
      {"' If x Then", " ' If x Then", 0},
  });
}

// The line must end in a space and an underscore, outside literals and comments. This is why "_"
// alone and "x\t_" are not continued, and why a blank or CR after the underscore undoes it.
TEST(FormatAndMarkLine, MarksContinuedLines) {
  expectLines({
      {"x = a + _", "x = a + _", 0x80},
      {" _", "_", 0x80},  // judged on the line as it came in
      {"Next _", "Next _", 0x82},
      {"Case _", "Case _", 0x83},
      {"x = a +_", "x = a +_", 0},
      {"x = a + _ ", "x = a + _ ", 0},
      {"x = a + _\t", "x = a + _\t", 0},
      {"_", "_", 0},
      {"x\t_", "x\t_", 0},
      {R"(s = "a _)", R"(s = "a _)", 0},
      {R"(s = "a" _)", R"(s = "a" _)", 0x80},
      {"x ' c _", "x  ' c _", 0},
      {"x = a + _\r", "x = a + _\r", 0},
  });
}

// Capitals in the line are matched to the lower-case keywords, but blanks are not evened out here:
// a leading blank, a double one or a tab makes the match fail.
TEST(StartWith, NeedsTheWholeKeywordThenASpaceOrTheEnd) {
  constexpr std::array<std::string_view, 2> keywords = {"end if", "next"};
  struct {
    std::string_view line;
    bool expected;
  } const cases[] = {
      {"end if", true}, {"END IF x", true}, {"Next", true},    {"next i", true}, {"end ifx", false}, {"end\tif", false},
      {"nex", false},   {" next", false},   {"next\t", false}, {"", false},      {"end  if", false}, {"nextx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vbindent::startWith(keywords, c.line), c.expected) << "line «" << c.line << "»";
  }
}

// True means a single-line If, which is then not marked as an opener. A Then inside a comment does
// not count, and neither does a comment after Then; an apostrophe in a literal does not hide the
// Then behind it.
TEST(CheckForIfThen, SingleLineIfHasCodeAfterThen) {
  struct {
    std::string_view line;
    bool expected;
  } const cases[] = {
      {"If x Then", false},
      {"If x Then y = 1", true},
      {"if a=b thenx", true},
      {"If x Then ", false},
      {"If x Then\t", true},
      {"If Then", false},
      {"If x", false},
      {"If x = athens", true},
      {"Ifx Then y", false},
      {"x = 1: If a Then b", false},
      {"If x Then  ' note", false},
      {R"(If s = "it's" Then  ' c)", false},
      {"If x Then y  ' note", true},
      {"If x  ' Then y", false},
      {"If x Then _", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vbindent::checkForIfThen(c.line), c.expected) << "line «" << c.line << "»";
  }
}

TEST(ToLower, ChangesOnlyAsciiCapitals) {
  // The counter is an int, since a byte could never reach 256 and end the loop. Bytes from 128 up
  // must come back unchanged.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char expected = b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c;
    EXPECT_EQ(toLower(c), expected) << b;
  }
}

}  // namespace
