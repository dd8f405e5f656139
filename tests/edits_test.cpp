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

#include "vbfmt/indent.h"
#include "vbfmt/typing.h"

namespace vbfmt {

namespace {

// `text` `times` over.
std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// The source with `changes` made, each taking its text from `formatted`.
std::string appliedChanges(std::string_view source, std::string_view formatted,
                           const std::vector<vbfmt::Change>& changes) {
  std::string text;
  std::size_t at = 0;
  for (const vbfmt::Change& change : changes) {
    EXPECT_LE(at, change.begin);
    EXPECT_LE(change.begin, change.end);
    text.append(source.substr(at, change.begin - at)).append(formatted.substr(change.from, change.to - change.from));
    at = change.end;
  }
  return text.append(source.substr(at));
}

bool splitsCrLf(std::string_view text, std::size_t at) {
  return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

std::string lines(std::string_view line, std::size_t times) { return repeated(line, times); }

const std::string kDesigner =
    "VERSION 5.00\r\nBegin VB.Form Form1\r\n   Caption         =   \"Form1\"\r\nEnd\r\n"
    "Attribute VB_Name = \"Form1\"\r\n";

struct ChangesCase {
  const char* name;
  std::string source;
  Style style = {};
  // The changes, each with the formatted text it puts in: one for each
  // line's leading blanks and one for its trailing blanks and line end,
  // where they change, while 1,024 lines or fewer change.
  std::vector<Edit> edits = {};
  // Past that, how many there are, one a run or fewer; -1 where the edits
  // are listed.
  long changes = -1;
};

// The edits that give each of `count` lines "x", the first at `at`, the
// four blanks of one level.
std::vector<Edit> indentedLines(std::size_t at, std::size_t count) {
  std::vector<Edit> edits;
  edits.reserve(count);
  for (std::size_t i = 0; i < count; ++i) edits.push_back({at + 2 * i, at + 2 * i, "    "});
  return edits;
}

// The writer marks where it wrote each line, and the changes read from
// the marks, made to the source, give the formatted text: the small edits
// of each changed line while few lines change, a change for each run of
// changed lines past that, joined once they come too close together.
TEST(ChangesOf, FromTheWritersMarksGiveTheFormattedText) {
  const ChangesCase cases[] = {
      {"nothing changes", "Sub A()\n    x\nEnd Sub\n"},
      {"an empty file", ""},
      {"an empty file with a final line end asked for", "", {.finalNewline = FinalNewline::kInsert}},
      {"blanks taken away", "Sub A()\n      x\nEnd Sub\n", {}, {{12, 14, ""}}},
      {"a tab replaced", "Sub A()\n\tx\nEnd Sub\n", {}, {{8, 9, "    "}}},
      {"both ends of one line", "Sub A()\n  x  \nEnd Sub\n", {}, {{10, 10, "  "}, {11, 13, ""}}},
      {"lines indented and trailing blanks trimmed",
       "Sub A()\nx = 1  \r\n  \n\t\tIf a Then\n      y\n  End If\nEnd Sub",
       {},
       {{8, 8, "    "}, {13, 15, ""}, {17, 19, ""}, {20, 22, "    "}, {38, 38, "  "}, {42, 42, "  "}}},
      {"CR LF made LF",
       "Sub A()\r\nx\r\nEnd Sub\r\n",
       {.endOfLine = EndOfLine::kLf},
       {{7, 9, "\n"}, {9, 9, "    "}, {10, 12, "\n"}, {19, 21, "\n"}}},
      {"LF made CR LF",
       "Sub A()\nx\nEnd Sub\n",
       {.endOfLine = EndOfLine::kCrLf},
       {{7, 7, "\r"}, {8, 8, "    "}, {9, 9, "\r"}, {17, 17, "\r"}}},
      {"lone CRs made LF",
       "Sub A()\rx\rEnd Sub\r",
       {.endOfLine = EndOfLine::kLf},
       {{7, 8, "\n"}, {8, 8, "    "}, {9, 10, "\n"}, {17, 18, "\n"}}},
      {"LF and CR LF made lone CRs",
       "Sub A()\r\nx\nEnd Sub\n",
       {.endOfLine = EndOfLine::kCr},
       {{7, 9, "\r"}, {9, 9, "    "}, {10, 11, "\r"}, {18, 19, "\r"}}},
      {"a file of lone CRs", "Sub A()\r  x  \rEnd Sub\r", {}, {{10, 10, "  "}, {11, 13, ""}}},
      {"a byte order mark before the first line's blanks", "\xEF\xBB\xBF  x = 1\r\n", {}, {{3, 5, ""}}},
      {"a byte order mark alone", "\xEF\xBB\xBF"},
      {"a byte order mark, line ends changed",
       "\xEF\xBB\xBFSub A()\r\nx\r\nEnd Sub\r\n",
       {.endOfLine = EndOfLine::kLf},
       {{10, 12, "\n"}, {12, 12, "    "}, {13, 15, "\n"}, {22, 24, "\n"}}},
      {"a designer header kept whole", kDesigner + "Sub A()\r\nx\r\nEnd Sub\r\n", {}, {{110, 110, "    "}}},
      {"a designer header, its line ends changed",
       "\xEF\xBB\xBF" + kDesigner + "Sub A()\r\nx  \r\nEnd Sub\r\n",
       {.endOfLine = EndOfLine::kLf},
       {{15, 17, "\n"},
        {36, 38, "\n"},
        {68, 70, "\n"},
        {73, 75, "\n"},
        {102, 104, "\n"},
        {111, 113, "\n"},
        {113, 113, "    "},
        {114, 118, "\n"},
        {125, 127, "\n"}}},
      {"a final line end added",
       "Sub A()\nx\nEnd Sub",
       {.finalNewline = FinalNewline::kInsert},
       {{8, 8, "    "}, {17, 17, "\n"}}},
      {"line ends dropped at the end",
       "Sub A()\nx\nEnd Sub\n\n\n",
       {.finalNewline = FinalNewline::kRemove},
       {{8, 8, "    "}, {17, 18, ""}, {18, 20, ""}}},
      {"blank lines held back, then text",
       "Sub A()\n  \n\nx\nEnd Sub\n\n",
       {.finalNewline = FinalNewline::kRemove},
       {{8, 10, ""}, {12, 12, "    "}, {21, 22, ""}, {22, 23, ""}}},
      {"blank lines with blanks at the end, kept", "x\n  \n \n", {.trailingBlanks = TrailingBlanks::kKeep}},
      {"text outside the BMP and accented letters",
       "Sub A()\nx = \"\xF0\x9F\x98\x80\" ' \xC3\xA9  \nEnd Sub\n",
       {},
       {{8, 8, "    "}, {23, 25, ""}}},
      {"a CR that is text keeps its blanks", "Sub A()\na\r  \nEnd Sub\n", {}, {{8, 8, "    "}}},
      {"a continued line", "Sub A()\nx = a + _\n  b\nEnd Sub\n", {}, {{8, 8, "    "}, {20, 20, "    "}}},
      {"as many changed lines as still go alone",
       "Sub A()\n" + lines("x\n", 1024) + "End Sub\n",
       {},
       indentedLines(8, 1024)},
      {"past that, one change for the run", "Sub A()\n" + lines("x\n", 1025) + "End Sub\n", {}, {}, 1},
      {"runs between lines that stay", lines(" a\n b\nc\n", 600), {}, {}, 600},
      {"runs with CR LF line ends made LF", lines("a\r\nb\r\n", 600), {.endOfLine = EndOfLine::kLf}, {}, 1},
      {"runs too close together join", lines("x\n y\n", 1500), {}, {}, 1},
      {"many small edits close together join, one far from them does not",
       lines(" a \n", 1000) + std::string(40, 'x') + "\n b\n",
       {},
       {},
       2},
      {"runs between blank lines whose line ends were held back",
       "Sub A()\n" + lines("x\n\n", 1100) + "End Sub\n\n",
       {.finalNewline = FinalNewline::kRemove},
       {},
       1101},
  };
  for (const ChangesCase& c : cases) {
    FormatResult result;
    formatSource(SourceText(c.source), c.style, false, result, LineMarks::kKept);
    ASSERT_TRUE(result.faults.empty() && !result.lineEndFault && !result.internalError) << c.name;
    const std::vector<vbfmt::Change> changes = vbfmt::changesOf(c.source, result.text, result.marks);
    EXPECT_EQ(appliedChanges(c.source, result.text, changes), result.text) << c.name;
    for (const vbfmt::Change& change : changes) {
      EXPECT_FALSE(splitsCrLf(c.source, change.begin) || splitsCrLf(c.source, change.end)) << c.name;
    }
    if (c.changes >= 0) {
      EXPECT_EQ(changes.size(), static_cast<std::size_t>(c.changes)) << c.name;
      continue;
    }
    std::vector<Edit> edits;
    edits.reserve(changes.size());
    for (const vbfmt::Change& change : changes) {
      edits.push_back(
          {change.begin, change.end, std::string_view(result.text).substr(change.from, change.to - change.from)});
    }
    EXPECT_EQ(edits, c.edits) << c.name;
  }
}

// Without marks asked for, the writer leaves none; where the source stays
// as it was, there are none either; and it marks only what changed.
TEST(ChangesOf, MarksOnlyWhereAskedAndFormatted) {
  FormatResult result;
  formatSource(SourceText("Sub A()\nx\nEnd Sub\n"), Style{}, false, result);
  EXPECT_TRUE(result.marks.empty());
  formatSource(SourceText("Sub A()\nx\nEnd Sub\n"), Style{}, false, result, LineMarks::kKept);
  EXPECT_EQ(result.marks, (std::vector<LineMark>{{8, 8}, {10, 14}}));
  formatSource(SourceText("Sub A()\nx\n"), Style{}, false, result, LineMarks::kKept);
  EXPECT_TRUE(result.marks.empty());
  formatSource(SourceText("Sub A()\nx\n"), Style{}, true, result, LineMarks::kKept);
  EXPECT_EQ(result.marks, (std::vector<LineMark>{{8, 8}, {10, 14}}));
  // Lines written as they stood need none: a line end added to the last
  // line marks it alone.
  formatSource(SourceText("Sub A()\n    x\nEnd Sub"), Style{.finalNewline = FinalNewline::kInsert}, false, result,
               LineMarks::kKept);
  EXPECT_EQ(result.marks, (std::vector<LineMark>{{14, 14}, {21, 22}}));
  // Past 1,024 changed lines, the rest of their run is one part: the
  // first 1,024 lines each alone, then lines 1,025 to 3,000.
  const std::string many = "Sub A()\n" + lines("x\n", 3000) + "End Sub\n";
  formatSource(SourceText(many), Style{}, false, result, LineMarks::kKept);
  ASSERT_EQ(result.marks.size(), 1026U);
  EXPECT_EQ(result.marks[1024], (LineMark{8 + 1024 * 2, 8 + 1024 * 6}));
  EXPECT_EQ(result.marks[1025], (LineMark{8 + 3000 * 2, 8 + 3000 * 6}));
}

// The offsets at which an editor starts the lines of `text`: after an LF,
// a CR LF, or a CR alone.
std::vector<std::size_t> editorLineStarts(std::string_view text) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) starts.push_back(i + 1);
  }
  return starts;
}

struct WithinCase {
  const char* name;
  std::string source;
  std::size_t first = 0;  // the range's lines, as an editor counts them
  std::size_t last = 0;
  Style style = {};
};

// The changes on a range of lines, made to the source, give the formatted
// text's lines there and leave every other line as it was: a run of
// changed lines that reaches past the range is cut at its lines, and no
// change splits a CR LF. Over every line, they are the changes as they
// stand.
TEST(ChangesWithin, FormatTheRangesLinesAlone) {
  const std::string run = "Sub A()\n" + lines("x\n", 1100) + "End Sub\n";
  const std::string crRun = "Sub A()\r" + lines("x  \r", 1100) + "End Sub\r";
  const WithinCase cases[] = {
      {"a line among few that change", "Sub A()\nx\ny  \nz\nEnd Sub\n", 2, 2},
      {"lines in the middle of a run", run, 500, 502},
      {"a run that begins above the range", run, 1050, 1101},
      {"a run that ends below the range", run, 0, 3},
      {"the first line of a run alone", run, 1, 1},
      {"the last line of a run, which its change ends at the start of", run, 1100, 1101},
      {"every line of a run", run, 0, 1102},
      {"a run of CR LF lines made LF",
       "Sub A()\r\n" + lines("x\r\n", 1100) + "End Sub\r\n",
       600,
       700,
       {.endOfLine = EndOfLine::kLf}},
      {"a run of LF lines made CR LF", run, 600, 601, {.endOfLine = EndOfLine::kCrLf}},
      {"a run of lone CRs made CR LF", crRun, 10, 12, {.endOfLine = EndOfLine::kCrLf}},
      {"lone CRs made CR LF, few lines", "Sub A()\rx\ry\rz\rEnd Sub\r", 2, 3, {.endOfLine = EndOfLine::kCrLf}},
      {"a run of lone CRs made LF", crRun, 1100, 1101, {.endOfLine = EndOfLine::kLf}},
      {"a run of lone CRs", crRun, 5, 5},
      {"CR LF made lone CRs", "Sub A()\r\nx\r\ny\r\nEnd Sub\r\n", 1, 1, {.endOfLine = EndOfLine::kCr}},
      // The blanks of a blank line go: its line end's change then starts
      // the formatted line, not the source's.
      {"a blank line of blanks made LF, alone",
       "Sub A()\r\n  \r\nx\r\nEnd Sub\r\n",
       1,
       1,
       {.endOfLine = EndOfLine::kLf}},
      {"the line after a blank line of blanks made LF",
       "Sub A()\r\n  \r\nx\r\nEnd Sub\r\n",
       2,
       2,
       {.endOfLine = EndOfLine::kLf}},
      {"blank lines dropped at the end, some of them",
       "Sub A()\nx\nEnd Sub\n\n\n\n",
       4,
       5,
       {.finalNewline = FinalNewline::kRemove}},
      {"blank lines dropped at the end of a run", run + "\n\n\n", 1102, 1103, {.finalNewline = FinalNewline::kRemove}},
      {"a final line end added to the last line", "Sub A()\nx\nEnd Sub", 2, 2, {.finalNewline = FinalNewline::kInsert}},
      {"a CR that is text, in a run", "Sub A()\n" + lines("x = a\r  \n", 1100) + "End Sub\n", 7, 9},
      {"a byte order mark before the first line's blanks", "\xEF\xBB\xBF  x = 1\r\ny\r\n", 0, 0},
  };
  for (const WithinCase& c : cases) {
    FormatResult result;
    formatSource(SourceText(c.source), c.style, false, result, LineMarks::kKept);
    ASSERT_TRUE(result.faults.empty() && !result.lineEndFault && !result.internalError) << c.name;
    const std::string_view formatted = result.text;
    const std::vector<vbfmt::Change> changes = vbfmt::changesOf(c.source, formatted, result.marks);
    const std::vector<std::size_t> starts = editorLineStarts(c.source);
    const std::vector<std::size_t> formattedStarts = editorLineStarts(formatted);
    ASSERT_LT(c.last, starts.size()) << c.name;
    const bool toEnd = c.last + 1 == starts.size();
    const std::size_t from = starts[c.first];
    const std::size_t to = toEnd ? c.source.size() + 1 : starts[c.last + 1];
    const std::optional<std::vector<vbfmt::Change>> within =
        vbfmt::changesWithin(c.source, formatted, changes, from, to);
    ASSERT_TRUE(within.has_value()) << c.name;
    for (const vbfmt::Change& change : *within) {
      EXPECT_LE(from, change.begin) << c.name;
      EXPECT_LE(change.end, std::min(to, c.source.size())) << c.name;
      EXPECT_FALSE(splitsCrLf(c.source, change.begin) || splitsCrLf(c.source, change.end)) << c.name;
    }
    // The formatted text's lines from the first on, to the end of it
    // where lines at the end were dropped.
    auto formattedStart = [&](std::size_t line) {
      return line < formattedStarts.size() ? formattedStarts[line] : formatted.size();
    };
    const std::size_t textTo = toEnd ? formatted.size() : formattedStart(c.last + 1);
    const std::string expected =
        c.source.substr(0, from) +
        std::string(formatted.substr(formattedStart(c.first), textTo - formattedStart(c.first))) +
        (toEnd ? "" : c.source.substr(to));
    EXPECT_EQ(appliedChanges(c.source, formatted, *within), expected) << c.name;
    if (c.first == 0 && toEnd) {
      EXPECT_EQ(*within, changes) << c.name;
    }
  }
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

}  // namespace vbfmt
