// The source formatter's line scanner: physical lines and their ends, the
// designer header, line numbers, and logical lines cut into statements.
#include "vbfmt/scan.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vbfmt {

namespace {

using namespace std::string_view_literals;

// Checks how source text is cut up, first into physical lines and then into logical lines and
// their statements. Apart from one reuse check, the tests are tables whose rows go through the
// same calls, with the row's name or text printed on a mismatch. takeLine cuts a line off the
// front of a view and moves the view past it; takeLogicalLine starts from such a line and goes on
// taking lines while the LogicalLine it feeds says the statement continues. The kind of line break
// is settled once for a whole text and handed to these calls, so they agree on where lines end.
struct TakeLineCase {
  const char* name;
  // Set by hand here, not worked out from `in`, because the same bytes cut differently: a lone CR
  // is ordinary text under kLf and ends the line under kCr. kLf covers both LF and CR LF.
  LineBreaks breaks;
  std::string_view in;
  // In each row `text`, `end` and `rest` joined give `in` again, so no byte is lost. `content` is
  // the part of `text` without its outer blanks.
  std::string_view text, content, end, rest;
};

// Under kLf a CR belongs to the end only when the LF follows directly, so "a\r\r\n" leaves one CR
// in the text. Trimming takes spaces and tabs, but blanks behind a CR stay: " a\r \t" loses its
// leading blank and keeps the two trailing ones.
TEST(TakeLine, CutsOneLineWithItsOwnEnd) {
  constexpr LineBreaks kLf = LineBreaks::kLf;
  constexpr LineBreaks kCr = LineBreaks::kCr;
  const TakeLineCase cases[] = {
      {"LF", kLf, "a b\nc", "a b", "a b", "\n", "c"},
      {"CR LF", kLf, "a\r\nc\n", "a", "a", "\r\n", "c\n"},
      {"a lone CR is text", kLf, "a\rb\nc", "a\rb", "a\rb", "\n", "c"},
      {"a CR at the end of the text is text", kLf, "a\r", "a\r", "a\r", "", ""},
      {"only the CR right before LF is the end", kLf, "a\r\r\n", "a\r", "a\r", "\r\n", ""},
      {"last line without an end", kLf, "  x", "  x", "x", "", ""},
      {"an empty line", kLf, "\nx", "", "", "\n", "x"},
      {"blanks around the content", kLf, " \t a  b\t \r\n", " \t a  b\t ", "a  b", "\r\n", ""},
      {"blanks between a CR and the LF stay in the content", kLf, " a\r \nb", " a\r ", "a\r ", "\n", "b"},
      {"blanks after a CR that ends a last line stay in the content", kLf, " a\r \t", " a\r \t", "a\r \t", "", ""},
      {"NUL and 8-bit bytes are text", kLf, "\0\xE9\n"sv, "\0\xE9"sv, "\0\xE9"sv, "\n", ""},
      // A file of lone CRs.
      {"a lone CR ends the line", kCr, " a \rb\r", " a ", "a", "\r", "b\r"},
      {"an empty line of lone CRs", kCr, "\r\rx", "", "", "\r", "\rx"},
      {"last line of lone CRs without an end", kCr, "\tx ", "\tx ", "x", "", ""},
  };
  for (const TakeLineCase& c : cases) {
    // takeLine moves the view it is given, so it works on a copy and `c.in` stays whole for the
    // address checks below.
    std::string_view rest = c.in;
    const SourceLine line = takeLine(rest, c.breaks);
    EXPECT_EQ(line.text, c.text) << c.name;
    EXPECT_EQ(line.content, c.content) << c.name;
    EXPECT_EQ(line.end, c.end) << c.name;
    EXPECT_EQ(rest, c.rest) << c.name;
    // The three parts lie back to back in the input.
    EXPECT_EQ(line.text.data(), c.in.data()) << c.name;
    // This holds for an empty end too: for "  x" the end must point three bytes into the input,
    // not be a null view. The comparisons above look at characters and would not notice the
    // difference.
    EXPECT_EQ(line.end.data(), line.text.data() + line.text.size()) << c.name;
  }
}

// The answer is 3 or 0, with no partial credit: two bytes of the mark count as none, and a text
// that is nothing but the mark still gives 3.
TEST(ByteOrderMarkSize, OnlyAWholeMarkAtTheStart) {
  const struct {
    std::string_view text;
    std::size_t size;
  } cases[] = {
      {"\xEF\xBB\xBFSub", 3}, {"\xEF\xBB\xBF", 3}, {"", 0}, {"\xEF\xBB", 0}, {"x\xEF\xBB\xBF", 0}, {"\xEF\xBB\xBE", 0},
  };
  // The bytes are not valid text in some rows, so they are printed escaped.
  for (const auto& c : cases) EXPECT_EQ(byteOrderMarkSize(c.text), c.size) << testing::PrintToString(c.text);
}

// A tab moves to the next multiple of the tab width instead of adding a fixed amount. At width 4,
// " \tx" is 4 columns and four spaces and a tab are 8; at width 3, a tab and two spaces are 3 + 2
// = 5. Counting stops at the first character that is neither space nor tab, so a vertical tab
// gives 0.
TEST(IndentColumns, TabsReachTheNextStop) {
  const struct {
    std::string_view text;
    std::size_t tabWidth, columns;
  } cases[] = {
      {"", 4, 0},       {"x", 4, 0},       {"    x", 4, 4}, {"\tx", 4, 4},    {" \tx", 4, 4},
      {"   \tx", 4, 4}, {"    \tx", 4, 8}, {"\t\t", 4, 8},  {"  \t x", 4, 5}, {" \tx", 8, 8},
      {"\t  x", 3, 5},  {"x    y", 4, 0},  {"\v x", 4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(indentColumns(c.text, c.tabWidth), c.columns) << testing::PrintToString(c.text) << " tab " << c.tabWidth;
  }
}

// The underscore must stand alone: after a blank, or as the whole text. A letter, a quote or
// another underscore before it makes it part of something else.
TEST(EndsInContinuation, AnUnderscoreAfterABlank) {
  const struct {
    std::string_view text;
    bool continued;
  } cases[] = {
      {"x = a _", true}, {"x = a\t_", true}, {"_", true},         {"x_", false},
      {"my_var", false}, {"", false},        {"x = a __", false}, {"x = \"_", false},
  };
  for (const auto& c : cases) EXPECT_EQ(endsInContinuation(c.text), c.continued) << c.text;
}

struct HeaderCase {
  const char* name;
  std::string_view text;
  std::string_view header;  // the part of `text` that is header
  std::size_t lines;
  std::size_t unclosedLine;
};

TEST(FindDesignerHeader, Scenarios) {
  const HeaderCase cases[] = {
      {"a module without header", "Option Explicit\nSub A()\n", "", 0, 0},
      {"a module's Attribute lines", "Attribute VB_Name = \"M\"\r\nOption Explicit\r\n",
       "Attribute VB_Name = \"M\"\r\n", 1, 0},
      {"an Attribute of a member is no header line", "Attribute A.VB_UserMemId = 0\nx\n", "", 0, 0},
      {"a word that starts like Attribute", "Attributes = 1\n", "", 0, 0},
      {"a blank line ends the header", "Attribute VB_Name = \"M\"\n\nAttribute VB_Exposed = 0\n",
       "Attribute VB_Name = \"M\"\n", 1, 0},
      {"a form",
       "VERSION 5.00\r\nObject = \"{8}#2.0#0\"; \"X.OCX\"\r\nBegin VB.Form F \r\n   Caption = \"x\"  \r\n"
       "   BeginProperty Font \r\n      Name = \"Tahoma\"\r\n   EndProperty\r\n   Begin VB.Timer T\r\n   End\r\n"
       "End\r\nAttribute VB_Name = \"F\"\r\nAttribute VB_Exposed = False\r\nOption Explicit\r\n",
       "VERSION 5.00\r\nObject = \"{8}#2.0#0\"; \"X.OCX\"\r\nBegin VB.Form F \r\n   Caption = \"x\"  \r\n"
       "   BeginProperty Font \r\n      Name = \"Tahoma\"\r\n   EndProperty\r\n   Begin VB.Timer T\r\n   End\r\n"
       "End\r\nAttribute VB_Name = \"F\"\r\nAttribute VB_Exposed = False\r\n",
       12, 0},
      {"a class", "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"C\"\nPrivate m\n",
       "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"C\"\n", 5, 0},
      {"a header that is the whole file", "VERSION 1.0 CLASS\nBEGIN\nEND", "VERSION 1.0 CLASS\nBEGIN\nEND", 3, 0},
      {"a class of lone CRs", "VERSION 1.0 CLASS\rBEGIN\r  MultiUse = -1\rEND\rAttribute VB_Name = \"C\"\rSub S()\r",
       "VERSION 1.0 CLASS\rBEGIN\r  MultiUse = -1\rEND\rAttribute VB_Name = \"C\"\r", 5, 0},
      {"VERSION only on the first line", "Option Explicit\nVERSION 5.00\n", "", 0, 0},
      {"Object and Begin count only after VERSION", "Begin = 1\nObject = 2\n", "", 0, 0},
      {"a Begin never ended makes all of it header", "VERSION 5.00\nBegin VB.Form F\n  Begin VB.Label L\n  End\nx\n",
       "VERSION 5.00\nBegin VB.Form F\n  Begin VB.Label L\n  End\nx\n", 5, 2},
      {"an EndProperty closes a BeginProperty", "VERSION 5.00\nBegin F\nBeginProperty A\nEndProperty\nEnd\nSub S()\n",
       "VERSION 5.00\nBegin F\nBeginProperty A\nEndProperty\nEnd\n", 5, 0},
  };
  for (const HeaderCase& c : cases) {
    // The break kind comes from the text itself; read as kLf, the class of lone CRs would be a
    // single line instead of five header lines and a Sub.
    const DesignerHeader header = findDesignerHeader(c.text, lineBreaksOf(c.text));
    // `size` counts bytes, line ends included, so cutting there leaves the code at the start of a
    // line.
    EXPECT_EQ(c.text.substr(0, header.size), c.header) << c.name;
    EXPECT_EQ(header.lines, c.lines) << c.name;
    EXPECT_EQ(header.unclosedLine, c.unclosedLine) << c.name;
  }
}

// The size takes in the blanks after the digits, so it is the offset where the statement begins:
// "10\t \tx" gives 2 + 3 = 5. Digits followed by anything but a blank or the end are no line
// number, hence 0 for "1.5" and "10:".
TEST(LineNumberSize, DigitsThenABlankOrNothing) {
  const struct {
    std::string_view text;
    std::size_t size;
  } cases[] = {
      {"10 x = 1", 3}, {"10", 2},  {"10\t \tx", 5}, {"100   If a Then", 6}, {"10x", 0}, {"x10 = 1", 0},
      {"", 0},         {"1.5", 0}, {"10:", 0},      {"EH: x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(lineNumberSize(c.text), c.size) << c.text;
}

struct LogicalCase {
  const char* name;
  std::vector<std::string_view> lines;  // each continues onto the next but the last
  // Trimmed of blanks and without comment text. A line that is all comment still has one
  // statement, an empty one.
  std::vector<std::string_view> statements;
  bool comment;
};

// A colon separates statements unless it lies in a string, a date literal or brackets, or belongs
// to `:=`. In "x = 1:Rem a: b" the first colon ends "x = 1", and Rem then opens the next
// statement, so the rest is comment and that statement stays empty. Joining drops the underscore
// but keeps the blank before it, so "x = a + _" and "b + _" do not run together.
TEST(LogicalLine, Statements) {
  const LogicalCase cases[] = {
      {"one statement", {"x = 1"}, {"x = 1"}, false},
      {"colons separate", {"a = 1: b = 2:c"}, {"a = 1", "b = 2", "c"}, false},
      {"empty statements are kept", {"a::"}, {"a", "", ""}, false},
      {"a colon in a string", {"s = \"a:b\": t"}, {"s = \"a:b\"", "t"}, false},
      {"a colon inside doubled quotes", {R"(s = "say ""x:y"" now": t)"}, {R"(s = "say ""x:y"" now")", "t"}, false},
      {"a time literal", {"d = #12:30:00#: e = 1"}, {"d = #12:30:00#", "e = 1"}, false},
      {"a date and time literal", {"d = #1/2/2000 9:05:00 PM#: e"}, {"d = #1/2/2000 9:05:00 PM#", "e"}, false},
      {"a file number is no date", {"Put #1, , x: Close #1"}, {"Put #1, , x", "Close #1"}, false},
      {"a file number before a colon",
       {"Close #1: Open f For Input As #2"},
       {"Close #1", "Open f For Input As #2"},
       false},
      {"brackets", {"x = [A1:B2].Value: y"}, {"x = [A1:B2].Value", "y"}, false},
      // The second byte of a double-byte character may be '[' or ']', and
      // only right after a byte of a name: ユーザー名 in Shift-JIS, 乕乚 in
      // GBK, ︴ in Big5, and ゾー in brackets.
      {"a Shift-JIS name holding 0x5B bytes",
       {"If \x83\x86\x81[\x83U\x81[\x96\xBC = \"[\x96\xA2]\": x ' \x8Am"},
       {"If \x83\x86\x81[\x83U\x81[\x96\xBC = \"[\x96\xA2]\"", "x"},
       true},
      {"a GBK name holding 0x5B and 0x5D bytes", {"s = \x81[\x81]: t"}, {"s = \x81[\x81]", "t"}, false},
      {"a Big5 name holding a 0x5B byte", {"a\xA1[ = 1: b"}, {"a\xA1[ = 1", "b"}, false},
      {"a 0x5D byte ends a bracketed name early, harmlessly", {"[\x83]\x81[]: y"}, {"[\x83]\x81[]", "y"}, false},
      {"a bracket right after a name byte", {"x = a[b: c]"}, {"x = a[b", "c]"}, false},
      {"named arguments", {"Call F(Name:=1, b:=2): y"}, {"Call F(Name:=1, b:=2)", "y"}, false},
      {"an apostrophe comment", {"x = 1 ' a: b"}, {"x = 1"}, true},
      {"an apostrophe in a string", {"s = \"it's\": t"}, {"s = \"it's\"", "t"}, false},
      {"a comment alone", {"' note"}, {""}, true},
      {"Rem at the start", {"Rem a: b"}, {""}, true},
      {"Rem after a tab", {"REM\tx"}, {""}, true},
      {"Rem after a colon", {"x = 1:Rem a: b"}, {"x = 1", ""}, true},
      {"Rem after a line number", {"10 Rem x: y"}, {"10"}, true},
      {"a name that starts with Rem", {"Remark = 1: y"}, {"Remark = 1", "y"}, false},
      {"Rem inside a statement is no comment", {"x = Rem"}, {"x = Rem"}, false},
      {"continued lines are joined", {"x = a + _", "b + _", "c"}, {"x = a + b + c"}, false},
      {"a statement after a continued colon", {"a = 1: _", "b = 2"}, {"a = 1", "b = 2"}, false},
      {"a continued If", {"If a _", "And b Then x = 1"}, {"If a And b Then x = 1"}, false},
      {"a comment goes on over continuations", {"x = 1 ' a _", "b: c _", "d"}, {"x = 1"}, true},
      {"a Rem goes on over continuations", {"Rem a _", "y = 2"}, {""}, true},
      {"Rem after a colon, on a continued line", {"x = 1: _", "Rem a: End If"}, {"x = 1", ""}, true},
      {"a continuation mark in an open string is text", {"s = \"open _"}, {"s = \"open _"}, false},
      {"an underscore that ends a name", {"x = my_"}, {"x = my_"}, false},
  };
  for (const LogicalCase& c : cases) {
    LogicalLine line;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const bool last = i + 1 == c.lines.size();
      // start() begins a logical line and extend() adds to it; both return whether another
      // physical line is wanted, which must be true up to the last line of the row.
      const bool continued = i == 0 ? line.start(c.lines[i]) : line.extend(c.lines[i]);
      EXPECT_EQ(continued, !last) << c.name << ", line " << i;
    }
    std::vector<std::string_view> statements;
    for (std::size_t i = 0; i < line.statementCount(); ++i) statements.push_back(line.statement(i));
    // Comparing whole vectors checks the number of statements too, so a lost or extra empty one
    // fails.
    EXPECT_EQ(statements, c.statements) << c.name;
    EXPECT_EQ(line.hasComment(), c.comment) << c.name;
  }
}

// A LogicalLine used again forgets the line before.
TEST(LogicalLine, StartsOver) {
  LogicalLine line;
  // Leaves behind two statements and a comment that runs on into the next line. If start() kept
  // either, "e" below would be taken as comment or counted as a further statement.
  EXPECT_TRUE(line.start("a = 1: b ' c _"));
  EXPECT_FALSE(line.extend("d"));
  EXPECT_FALSE(line.start("e"));
  // Stops the test on a wrong count, so that statement(0) is not asked for when there is none.
  ASSERT_EQ(line.statementCount(), 1U);
  EXPECT_EQ(line.statement(0), "e");
  EXPECT_FALSE(line.hasComment());
}

// A blank line after a continuation mark is not taken: it stays in `rest` with its own end, to be
// read as a line of its own. At the end of the text the statement simply stops, though its last
// line asked for more.
TEST(TakeLogicalLine, TakesTheContinuedLinesOnly) {
  const struct {
    const char* name;
    std::string_view text;
    // Counts the first line as well, so a statement without continuation gives 1.
    std::size_t lines;
    std::string_view rest;
  } cases[] = {
      {"a single line", "x = 1\ny\n", 1, "y\n"},
      {"continued lines", "x = a _\r\n  b _\r\n  c\r\nd\r\n", 3, "d\r\n"},
      {"a blank line ends the statement", "x = a _\n  \ny\n", 1, "  \ny\n"},
      {"a continuation at the end of the text", "x = a _\n", 1, ""},
      {"a continued comment", "' a _\n b\nc", 2, "c"},
      {"continued lines of lone CRs", "x = a _\r  b\ry\r", 2, "y\r"},
  };
  for (const auto& c : cases) {
    std::string_view rest = c.text;
    const LineBreaks breaks = lineBreaksOf(c.text);
    // The first line is taken by the caller, so `rest` already starts at the line after it when
    // takeLogicalLine looks for continuations.
    const SourceLine first = takeLine(rest, breaks);
    LogicalLine logical;
    std::vector<SourceLine> lines;
    takeLogicalLine(first, rest, breaks, logical, lines);
    EXPECT_EQ(lines.size(), c.lines) << c.name;
    EXPECT_EQ(rest, c.rest) << c.name;
  }
}

}  // namespace

}  // namespace vbfmt
