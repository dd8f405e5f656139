// Letter case given back from a committed version, line by line: which
// letters come back (code, not strings or comments, not names with bytes
// past ASCII), which lines are matched (by a case-blind line diff, then
// lines that moved), and the check that reads the result apart from it.
#include "history/casing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vbfmt {

namespace {

// Runs two tables of small Basic texts through the history code: one where letter case is given
// back, one where a result must be refused. Each row of kRows goes to restoreCase, whose text and
// line count must match the row, and the result then goes to differsOnlyInCaseFrom, which has to
// accept it. The rows of kRefused call that check alone, with results written by hand. A row's
// name also becomes part of its test's name.
struct CaseRow {
  const char* name;
  std::string_view committed;
  std::string_view working;
  std::string_view expected;
  std::size_t lines;  // lines whose letters come back
};

// The count takes in only lines that change: in the designer header row the VERSION and End lines
// already match, so four lines give 2. Letters can also go down, as "X = 1" does to "x = 1". A
// literal is split after a hex escape when a hex digit follows, as in "\xDF" before "e", because
// the escape would otherwise take that digit in.
const CaseRow kRows[] = {
    {"keywords", "If x Then GoTo Done\nEnd If\n", "if x then gOTo Done\nend if\n", "If x Then GoTo Done\nEnd If\n", 2},
    {"names with digits and underscores", "Dim Row_2 As Long\nRow_2 = Row_2 + 1\n",
     "Dim row_2 As Long\nrow_2 = ROW_2 + 1\n", "Dim Row_2 As Long\nRow_2 = Row_2 + 1\n", 2},
    {"bracketed names", "[My Range].Value = [A1]\n", "[my range].value = [a1]\n", "[My Range].Value = [A1]\n", 1},
    {"line numbers and labels", "10 Total = 0\nDone:\nResume Next\n", "10 total = 0\ndone:\nresume next\n",
     "10 Total = 0\nDone:\nResume Next\n", 3},
    {"strings keep their letters", "MsgBox \"Total\" & Total\n", "msgbox \"total\" & total\n",
     "MsgBox \"total\" & Total\n", 1},
    {"doubled quotes in strings", "s = \"a \"\"Q\"\" b\" & Q\n", "s = \"a \"\"q\"\" b\" & q\n",
     "s = \"a \"\"q\"\" b\" & Q\n", 1},
    {"comments keep their letters", "Total = 1 ' Total so far\n", "total = 1 ' total so far\n",
     "Total = 1 ' total so far\n", 1},
    {"Rem comments keep their letters", "Rem Total here\nx = 1: Rem Total\n", "rem total here\nX = 1: rem total\n",
     "Rem total here\nx = 1: Rem total\n", 2},
    {"a continued comment stays a comment", "' Total _\n  Total\nTotal = 1\n", "' total _\n  total\ntotal = 1\n",
     "' total _\n  total\nTotal = 1\n", 1},
    {"an open string's mark continues nothing", "s = \"a _\nTotal = 1 _\n  + Total\n",
     "s = \"a _\ntotal = 1 _\n  + TOTAL\n", "s = \"a _\nTotal = 1 _\n  + Total\n", 2},
    {"Rem after Then or Else", "If A Then Rem Inline Text\nIf A Then B Else Rem Else _\n  Text\n",
     "if a then rem inline text\nif a then b else rem else _\n  text\n",
     "If A Then Rem inline text\nIf A Then B Else Rem else _\n  text\n", 2},
    {"a byte order mark gained", "Dim Total\n",
     "\xEF\xBB\xBF"
     "dim total\n",
     "\xEF\xBB\xBF"
     "Dim Total\n",
     1},
    {"continued statements", "Call Foo(Alpha, _\n    Beta)\n", "call foo(alpha, _\n    beta)\n",
     "Call Foo(Alpha, _\n    Beta)\n", 2},
    {"#If lines", "#If Win64 Then\n#End If\n", "#if WIN64 then\n#end if\n", "#If Win64 Then\n#End If\n", 2},
    {"a designer header", "VERSION 5.00\nBegin VB.Form Form1\n   Caption = \"Form1\"\nEnd\n",
     "VERSION 5.00\nbegin VB.form form1\n   caption = \"FORM1\"\nEnd\n",
     "VERSION 5.00\nBegin VB.Form Form1\n   Caption = \"FORM1\"\nEnd\n", 2},
    {"line ends differ", "Dim Total\r\nTotal = 1\r\n", "dim total\ntotal = 1\n", "Dim Total\nTotal = 1\n", 2},
    {"indentation differs", "Sub A()\n    Total = 1\nEnd Sub\n", "sub a()\nTotal = 1\n  end sub\n",
     "Sub A()\nTotal = 1\n  End Sub\n", 2},
    {"a line changed in more than case keeps its letters", "Total = 1\n", "total = 2\n", "total = 2\n", 0},
    {"a name with letters past ASCII keeps its bytes",
     "Gr\xF6\xDF"
     "e = Total\n",
     "gr\xF6\xDF"
     "E = total\n",
     "gr\xF6\xDF"
     "E = Total\n",
     1},
    {"inserted lines around matched ones", "A = 1\nB = 2\n", "x = 0\na = 1\ny = 0\nb = 2\nz = 0\n",
     "x = 0\nA = 1\ny = 0\nB = 2\nz = 0\n", 2},
    {"a moved block", "Sub A()\nEnd Sub\nSub B()\nEnd Sub\n", "sub b()\nend sub\nsub a()\nend sub\n",
     "Sub B()\nEnd Sub\nSub A()\nEnd Sub\n", 4},
    {"lone CR line ends", "Dim Total\rTotal = 1\r", "dim total\rtotal = 1\r", "Dim Total\rTotal = 1\r", 2},
    {"no last line end", "End Sub", "end sub", "End Sub", 1},
    {"nothing committed", "", "dim x\n", "dim x\n", 0},
};

class CaseTable : public testing::TestWithParam<CaseRow> {
 protected:
  // The test body does not use it by name. gtest makes a new fixture object for each row, so it is
  // built before the row's calls and destroyed after them.
  history::GitLibrary library_;
};

TEST_P(CaseTable, GivesBackTheCommittedLettersOfCodeOnly) {
  const CaseRow& row = GetParam();
  // No row expects 99, so a restoreCase that left the count unset would fail the comparison below.
  std::size_t lines = 99;
  const history::TextLines working(row.working);
  const history::TextLines committed(row.committed);
  const std::string restored = history::restoreCase(working, committed, lines);
  EXPECT_EQ(restored, row.expected);
  EXPECT_EQ(lines, row.lines);
  // Ties the two functions together: the check must not refuse what restoreCase really produces,
  // even where no line came back.
  EXPECT_TRUE(history::differsOnlyInCaseFrom(working, restored, committed));
}

INSTANTIATE_TEST_SUITE_P(Rows, CaseTable, testing::ValuesIn(kRows), [](const auto& info) {
  std::string name = info.param.name;
  // gtest takes only letters, digits and underscores here, so "#If lines" becomes "_If_lines". Two
  // row names that differ only in other characters would collide. The cast matters because isalnum
  // is undefined for negative char values.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name;
});

// The check refuses what restoreCase never does.
struct CheckRow {
  const char* name;
  std::string_view before;
  // The result offered to the check, in the place where CaseTable passes the restored text.
  std::string_view after;
  std::string_view committed;
};

// In every row but the third, `after` equals `committed`, so agreeing with the committed text is
// not enough to pass. The third changes only case, but to "TOTAL" where the committed line has
// "Total".
const CheckRow kRefused[] = {
    {"a letter in a string", "s = \"abc\"\n", "s = \"Abc\"\n", "s = \"Abc\"\n"},
    {"a letter in a comment", "x = 1 ' abc\n", "x = 1 ' Abc\n", "x = 1 ' Abc\n"},
    {"a letter no committed line has", "total = 1\n", "TOTAL = 1\n", "Total = 1\n"},
    {"more than a letter's case", "total = 1\n", "total = 2\n", "total = 2\n"},
    {"a byte that is no letter", "a_b = 1\n", "a-b = 1\n", "a-b = 1\n"},
    {"another size", "x = 1\n", "x = 1\n\n", "x = 1\n\n"},
};

class CaseCheckTable : public testing::TestWithParam<CheckRow> {};

TEST_P(CaseCheckTable, RefusesWhatIsNotCommittedCase) {
  const CheckRow& row = GetParam();
  EXPECT_FALSE(
      history::differsOnlyInCaseFrom(history::TextLines(row.before), row.after, history::TextLines(row.committed)));
}

// The prefix Rows can be used again because the suite name keeps these tests apart from those of
// CaseTable.
INSTANTIATE_TEST_SUITE_P(Rows, CaseCheckTable, testing::ValuesIn(kRefused), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name;
});

}  // namespace

}  // namespace vbfmt
