// Documents formatted under settings as every driver formats them: each of
// the keys for trailing blanks, line ends and the final line end, and each
// combination of them with --keep-file-style, on files of LF, CR LF, both
// and lone CR line ends, with and without a line end at the end.
#include "vbfmt/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A module as the Visual Basic editor leaves it: blank lines after an
// indented line carry its indentation. One code line carries a trailing
// blank, and one stands out of place. Written with LF and no line end at
// the end; the other kinds of file are made from it.
const std::string kIdeModule =
    "Attribute VB_Name = \"Ide\"\n"
    "Option Explicit\n"
    "\n"
    "Public Sub Go()\n"
    "    Dim i As Long\n"
    "    \n"
    "    For i = 1 To 3\n"
    "        Debug.Print i \n"
    "        \n"
    "  Next i\n"
    "    \n"
    "End Sub\n"
    "\n"
    "Public Sub Halt()\n"
    "    x = 1\n"
    "End Sub";

// The module formatted: trimmed, as its blank lines are (with
// --keep-file-style, which keeps the editor's habit), or every blank kept.
const std::string kTrimmed =
    "Attribute VB_Name = \"Ide\"\nOption Explicit\n\nPublic Sub Go()\n    Dim i As Long\n\n    For i = 1 To 3\n"
    "        Debug.Print i\n\n    Next i\n\nEnd Sub\n\nPublic Sub Halt()\n    x = 1\nEnd Sub";
const std::string kBlankLinesKept =
    "Attribute VB_Name = \"Ide\"\nOption Explicit\n\nPublic Sub Go()\n    Dim i As Long\n    \n    For i = 1 To 3\n"
    "        Debug.Print i\n        \n    Next i\n    \nEnd Sub\n\nPublic Sub Halt()\n    x = 1\nEnd Sub";
const std::string kAllKept =
    "Attribute VB_Name = \"Ide\"\nOption Explicit\n\nPublic Sub Go()\n    Dim i As Long\n    \n    For i = 1 To 3\n"
    "        Debug.Print i \n        \n    Next i\n    \nEnd Sub\n\nPublic Sub Halt()\n    x = 1\nEnd Sub";

// The kinds of file: LF, CR LF, mixed (CR LF but for every third line,
// LF; so most lines end in CR LF), and lone CR.
enum class Kind { kLf, kCrLf, kMixed, kCr };

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::kLf:
      return "LF";
    case Kind::kCrLf:
      return "CR LF";
    case Kind::kMixed:
      return "mixed";
    case Kind::kCr:
      return "lone CR";
  }
  return "";
}

// The line end of line `i` (from 0) in a file of `kind`.
std::string_view lineEnd(Kind kind, std::size_t i) {
  switch (kind) {
    case Kind::kLf:
      return "\n";
    case Kind::kCrLf:
      return "\r\n";
    case Kind::kMixed:
      return i % 3 == 2 ? "\n" : "\r\n";
    case Kind::kCr:
      return "\r";
  }
  return "";
}

// The kind of file whose lines all end in `end`.
Kind kindOf(EndOfLine end) {
  switch (end) {
    case EndOfLine::kCrLf:
      return Kind::kCrLf;
    case EndOfLine::kCr:
      return Kind::kCr;
    default:
      return Kind::kLf;
  }
}

// `lfText`, lines ended by LF and the last by nothing, with the line ends
// of a file of `kind`, and the last line ended by `last`.
std::string withLineEnds(std::string_view lfText, Kind kind, std::string_view last) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t lf = lfText.find('\n'); lf != std::string_view::npos; lf = lfText.find('\n')) {
    out.append(lfText.substr(0, lf)).append(lineEnd(kind, i++));
    lfText.remove_prefix(lf + 1);
  }
  return out.append(lfText).append(last);
}

struct Combination {
  const char* name;
  Settings settings;
  const std::string* expected;  // in LF, without a line end at the end
};

TEST(FormatDocument, EachKeyWithAndWithoutKeepFileStyleOnEachKindOfFile) {
  const Combination combinations[] = {
      {"trimmed", {}, &kTrimmed},
      {"--keep-file-style keeps the editor's blank lines", {.keepFileStyle = true}, &kBlankLinesKept},
      {"trim_trailing_whitespace = true, --keep-file-style",
       {.keepFileStyle = true, .trimTrailingWhitespace = true},
       &kBlankLinesKept},
      {"trim_trailing_whitespace = false", {.trimTrailingWhitespace = false}, &kAllKept},
      {"trim_trailing_whitespace = false, --keep-file-style",
       {.keepFileStyle = true, .trimTrailingWhitespace = false},
       &kAllKept},
  };
  const std::optional<EndOfLine> endsOfLine[] = {std::nullopt, EndOfLine::kLf, EndOfLine::kCrLf, EndOfLine::kCr};
  const std::optional<FinalNewline> finals[] = {std::nullopt, FinalNewline::kInsert, FinalNewline::kRemove};
  std::size_t runs = 0;
  FormatResult result;
  for (const Kind kind : {Kind::kLf, Kind::kCrLf, Kind::kMixed, Kind::kCr}) {
    for (const bool endsWithLineEnd : {true, false}) {
      const std::size_t lastLine = static_cast<std::size_t>(std::count(kIdeModule.begin(), kIdeModule.end(), '\n'));
      const std::string source = withLineEnds(kIdeModule, kind, endsWithLineEnd ? lineEnd(kind, lastLine) : "");
      for (const Combination& combination : combinations) {
        for (const std::optional<EndOfLine>& endOfLine : endsOfLine) {
          for (const std::optional<FinalNewline>& final : finals) {
            Settings settings = combination.settings;
            settings.endOfLine = endOfLine;
            settings.finalNewline = final;
            // Every line end is end_of_line's, or the file's own; a last
            // line end stays, or is given (the one most lines have), or
            // goes, as insert_final_newline says.
            const Kind written = endOfLine ? kindOf(*endOfLine) : kind;
            const bool endsWithOne = final ? final == FinalNewline::kInsert : endsWithLineEnd;
            const std::string_view last = !endsWithOne           ? ""
                                          : endOfLine            ? lineEnd(written, 0)
                                          : endsWithLineEnd      ? lineEnd(kind, lastLine)
                                          : kind == Kind::kMixed ? "\r\n"
                                                                 : lineEnd(kind, 0);
            const std::string expected = withLineEnds(*combination.expected, written, last);
            const std::string name = std::string(nameOf(kind)) + (endsWithLineEnd ? "" : " without a last line end") +
                                     ", " + combination.name + ", end_of_line " +
                                     (endOfLine ? std::to_string(static_cast<int>(*endOfLine)) : "unset") +
                                     ", insert_final_newline " +
                                     (final ? std::to_string(static_cast<int>(*final)) : "unset");
            formatDocument(source, settings, false, result);
            EXPECT_EQ(result.text, expected) << name;
            EXPECT_TRUE(result.faults.empty()) << name;
            EXPECT_FALSE(result.internalError) << name;
            EXPECT_FALSE(result.lineEndFault.has_value()) << name;
            formatDocument(expected, settings, false, result);
            EXPECT_EQ(result.text, expected) << name << ", formatted again";
            ++runs;
          }
        }
      }
    }
  }
  EXPECT_EQ(runs, 4U * 2 * 5 * 4 * 3);
}

// With --keep-file-style, a file that keeps no blanks on most of its blank
// lines loses the few blanks it has; trim_trailing_whitespace = false keeps
// them all the same.
TEST(FormatDocument, KeepFileStyleTrimsBlanksAFileDoesNotKeep) {
  const std::string source =
      "Sub A()\r\n    x = 1\r\n\r\n    y = 2\r\n    \r\n    z = 3\r\n\r\n    w = 4\r\nEnd Sub\r\n";
  const std::string trimmed = "Sub A()\r\n    x = 1\r\n\r\n    y = 2\r\n\r\n    z = 3\r\n\r\n    w = 4\r\nEnd Sub\r\n";
  FormatResult result;
  formatDocument(source, {.keepFileStyle = true}, false, result);
  EXPECT_EQ(result.text, trimmed);
  formatDocument(source, {.keepFileStyle = true, .trimTrailingWhitespace = false}, false, result);
  EXPECT_EQ(result.text, source);
}

// A file's habit is judged by the lines its own style indents: with
// procedure bodies in column 1, blank lines after them carry no blanks.
TEST(FormatDocument, KeepFileStyleJudgesBlankLinesByTheFileStyle) {
  const std::string source = "Sub A()\nx = 1\n\nIf x Then\n    y = 2\n    \n    z = 3\nEnd If\n\nw = 4\nEnd Sub\n";
  FormatResult result;
  formatDocument(source, {.keepFileStyle = true}, false, result);
  EXPECT_EQ(result.text, source);
}

// Text in UTF-16 is refused, forced or not and under any settings, and
// comes back as it was; a result that held a refusal holds none once a
// file of 8-bit text is formatted into it.
TEST(FormatDocument, RefusesTextThatIsNotEightBit) {
  std::string utf16;
  for (const char c : std::string_view("Sub A()\r\nx = 1\r\nEnd Sub")) utf16 += std::string{c, '\0'};
  const Settings settings = {.endOfLine = EndOfLine::kCrLf, .finalNewline = FinalNewline::kInsert};
  FormatResult result;
  formatDocument("Sub A()\nx\n", settings, false, result);
  ASSERT_FALSE(result.faults.empty());
  for (const std::string& source : {utf16, "\xFF\xFE" + utf16}) {
    for (const bool force : {false, true}) {
      formatDocument(source, settings, force, result);
      EXPECT_EQ(result.text, source);
      EXPECT_TRUE(result.refusal.starts_with("UTF-16LE text, by ")) << result.refusal;
      EXPECT_TRUE(result.faults.empty());
    }
  }
  formatDocument("Sub A()\nx\nEnd Sub", settings, false, result);
  EXPECT_EQ(result.text, "Sub A()\r\n    x\r\nEnd Sub\r\n");
  EXPECT_EQ(result.refusal, "");
}

}  // namespace
