// Documents formatted under settings as every driver formats them: each of
// the keys for trailing blanks, line ends and the final line end, and each
// combination of them with --keep-file-style, on files of LF, CR LF, both
// and lone CR line ends, with and without a line end at the end.
#include "vbfmt/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vbfmt {

// A diagnostic as a failed check shows it.
void PrintTo(const Diagnostic& diagnostic, std::ostream* out) {
  *out << "{kind " << static_cast<int>(diagnostic.kind) << ", line " << diagnostic.line << ", \"" << diagnostic.message
       << "\", opened " << diagnostic.opened << "}";
}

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

const char* kindName(Kind kind) {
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
  vbfmt::Outcome result;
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
            const std::string name = std::string(kindName(kind)) + (endsWithLineEnd ? "" : " without a last line end") +
                                     ", " + combination.name + ", end_of_line " +
                                     (endOfLine ? std::to_string(static_cast<int>(*endOfLine)) : "unset") +
                                     ", insert_final_newline " +
                                     (final ? std::to_string(static_cast<int>(*final)) : "unset");
            vbfmt::formatFile(vbfmt::SourceText(source), settings, false, result);
            EXPECT_EQ(result.text, expected) << name;
            EXPECT_TRUE(result.diagnostics.empty()) << name;
            EXPECT_TRUE(result.formatted) << name;
            vbfmt::formatFile(vbfmt::SourceText(expected), settings, false, result);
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
  vbfmt::Outcome result;
  vbfmt::formatFile(vbfmt::SourceText(source), {.keepFileStyle = true}, false, result);
  EXPECT_EQ(result.text, trimmed);
  vbfmt::formatFile(vbfmt::SourceText(source), {.keepFileStyle = true, .trimTrailingWhitespace = false}, false, result);
  EXPECT_EQ(result.text, source);
}

// A file's habit is judged by the lines its own style indents: with
// procedure bodies in column 1, blank lines after them carry no blanks.
TEST(FormatDocument, KeepFileStyleJudgesBlankLinesByTheFileStyle) {
  const std::string source = "Sub A()\nx = 1\n\nIf x Then\n    y = 2\n    \n    z = 3\nEnd If\n\nw = 4\nEnd Sub\n";
  vbfmt::Outcome result;
  vbfmt::formatFile(vbfmt::SourceText(source), {.keepFileStyle = true}, false, result);
  EXPECT_EQ(result.text, source);
}

// Text in UTF-16 is refused, forced or not and under any settings, and
// comes back as it was; an outcome that held a refusal holds none once a
// file of 8-bit text is formatted into it.
TEST(FormatFile, RefusesTextThatIsNotEightBit) {
  std::string utf16;
  for (const char c : std::string_view("Sub A()\r\nx = 1\r\nEnd Sub")) utf16 += std::string{c, '\0'};
  const Settings settings = {.endOfLine = EndOfLine::kCrLf, .finalNewline = FinalNewline::kInsert};
  vbfmt::Outcome result;
  vbfmt::formatFile(vbfmt::SourceText("Sub A()\nx\n"), settings, false, result);
  ASSERT_FALSE(result.diagnostics.empty());
  for (const std::string& source : {utf16, "\xFF\xFE" + utf16}) {
    for (const bool force : {false, true}) {
      vbfmt::formatFile(vbfmt::SourceText(source), settings, force, result);
      EXPECT_EQ(result.text, source);
      EXPECT_FALSE(result.formatted);
      ASSERT_EQ(result.diagnostics.size(), 1U);
      EXPECT_EQ(result.diagnostics[0].kind, vbfmt::DiagnosticKind::kRefusedEncoding);
      EXPECT_EQ(result.diagnostics[0].line, 0U);
      EXPECT_TRUE(result.diagnostics[0].message.starts_with("UTF-16LE text, by ")) << result.diagnostics[0].message;
    }
  }
  vbfmt::formatFile(vbfmt::SourceText("Sub A()\nx\nEnd Sub"), settings, false, result);
  EXPECT_EQ(result.text, "Sub A()\r\n    x\r\nEnd Sub\r\n");
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_TRUE(result.formatted);
}

// Every reason vbfmt gives for a file, as formatFile tells it to every
// driver: its kind, its line (0 for the whole file), its words, once; the
// text, and whether it is the source formatted, forced or not.
TEST(FormatFile, DiagnosticsOfEachKind) {
  using vbfmt::DiagnosticKind;
  const std::string joins = "a CR at the end of the line's text would join an LF line end; left unchanged";
  std::string utf16;
  for (const char c : std::string_view("Sub A()\nEnd Sub\n")) utf16 += std::string{c, '\0'};
  const struct {
    const char* name;
    Settings settings;
    std::string source;
    bool force;
    std::vector<vbfmt::Diagnostic> diagnostics;
    bool formatted;
    std::string text;
  } cases[] = {
      {"balanced blocks", {}, "Sub A()\nx\nEnd Sub\n", false, {}, true, "Sub A()\n    x\nEnd Sub\n"},
      {"a block never closed",
       {},
       "Sub A()\nx\n",
       false,
       {{DiagnosticKind::kBlockFault, 1, "'Sub' is never closed"}},
       false,
       "Sub A()\nx\n"},
      {"a block never closed, forced",
       {},
       "Sub A()\nx\n",
       true,
       {{DiagnosticKind::kBlockFault, 1, "'Sub' is never closed"}},
       true,
       "Sub A()\n    x\n"},
      {"a fault with the line that opened its block",
       {},
       "Sub A()\nFor i = 1 To 2\nEnd If\nNext\nEnd Sub\n",
       false,
       {{DiagnosticKind::kBlockFault, 3, "'End If' closes 'For' opened at line 2", 2}},
       false,
       "Sub A()\nFor i = 1 To 2\nEnd If\nNext\nEnd Sub\n"},
      {"a CR that would join an LF line end",
       {.endOfLine = EndOfLine::kLf},
       "Sub A()\r\nx\r\r\nEnd Sub\r\n",
       false,
       {{DiagnosticKind::kLineEndConflict, 2, joins}},
       false,
       "Sub A()\r\nx\r\r\nEnd Sub\r\n"},
      {"a CR that would join an LF line end, forced",
       {.endOfLine = EndOfLine::kLf},
       "Sub A()\r\nx\r\r\nEnd Sub\r\n",
       true,
       {{DiagnosticKind::kLineEndConflict, 2, joins}},
       false,
       "Sub A()\r\nx\r\r\nEnd Sub\r\n"},
      {"a CR inside a line under end_of_line = cr",
       {.endOfLine = EndOfLine::kCr},
       "Sub A()\nx = \"\r\"\nEnd Sub\n",
       false,
       {{DiagnosticKind::kLineEndConflict, 2,
         "a CR inside the line would end it under end_of_line = cr; left unchanged"}},
       false,
       "Sub A()\nx = \"\r\"\nEnd Sub\n"},
      {"a CR that would end a line once the last LF goes",
       {.finalNewline = FinalNewline::kRemove},
       "x = 1\ry = 2\n\n",
       false,
       {{DiagnosticKind::kLineEndConflict, 1,
         "a CR inside the line would end it once the file's last LF goes; left unchanged"}},
       false,
       "x = 1\ry = 2\n\n"},
      {"faults found while writing come before a conflict of the written text",
       {.finalNewline = FinalNewline::kRemove},
       "Loop\rx = 1\n\n",
       true,
       {{DiagnosticKind::kBlockFault, 1, "'Loop' closes no block"},
        {DiagnosticKind::kLineEndConflict, 1,
         "a CR inside the line would end it once the file's last LF goes; left unchanged"}},
       false,
       "Loop\rx = 1\n\n"},
      {"text in UTF-16, forced",
       {},
       utf16,
       true,
       {{DiagnosticKind::kRefusedEncoding, 0,
         "UTF-16LE text, by the NUL bytes in its characters; vbfmt formats only 8-bit text and UTF-8"}},
       false,
       utf16},
  };
  vbfmt::Outcome outcome;  // one for all, as the command line keeps one
  for (const auto& c : cases) {
    vbfmt::formatFile(vbfmt::SourceText(c.source), c.settings, c.force, outcome);
    EXPECT_EQ(outcome.diagnostics, c.diagnostics) << c.name;
    EXPECT_EQ(outcome.formatted, c.formatted) << c.name;
    EXPECT_EQ(outcome.text, c.text) << c.name;
  }
}

// The changes formatFile lists when asked, made to the source, give the
// text it formatted; it lists none unless asked, and none where it left
// the source as it was. One outcome serves all, as the server's would.
TEST(FormatFile, ChangesListedWhenAskedGiveTheText) {
  const struct {
    const char* name;
    Settings settings;
    std::string source;
    bool force = false;
    bool formatted = true;
  } cases[] = {
      {"CR LF lines re-indented", {}, "Sub A()\r\n  x = 1  \r\n\tIf a Then\r\ny\r\nEnd If\r\nEnd Sub\r\n"},
      {"CR LF made LF", {.endOfLine = EndOfLine::kLf}, "Sub A()\r\nx\r\nEnd Sub\r\n"},
      {"a byte order mark", {}, "\xEF\xBB\xBF  Sub A()\nx\nEnd Sub\n"},
      {"a designer header",
       {.endOfLine = EndOfLine::kLf},
       "VERSION 5.00\r\nBegin VB.Form F\r\n   Caption = 1\r\nEnd\r\nSub A()\r\nx\r\nEnd Sub\r\n"},
      {"line ends dropped at the end", {.finalNewline = FinalNewline::kRemove}, "Sub A()\nx\nEnd Sub\n\n  \n"},
      {"a final line end added", {.finalNewline = FinalNewline::kInsert}, "Sub A()\nx\nEnd Sub"},
      {"the file's own style kept", {.keepFileStyle = true}, "Sub A()\n  x  \n  If a Then\ny\n  End If\nEnd Sub\n"},
      {"non-ASCII text", {}, "Sub A()\nx = \"\xC3\xA9\xF0\x9F\x98\x80\"  \nEnd Sub\n"},
      {"an empty file", {.finalNewline = FinalNewline::kInsert}, ""},
      {"blocks that do not balance, forced", {}, "Sub A()\nx  \n", true},
      {"blocks that do not balance: the source stays", {}, "Sub A()\nx  \n", false, false},
      {"a line-end conflict: the source stays",
       {.endOfLine = EndOfLine::kLf},
       "Sub A()\nx\r\r\nEnd Sub\n",
       true,
       false},
      {"text in UTF-16: the source stays", {}, std::string("S\0u\0b\0\n\0", 8), true, false},
  };
  vbfmt::Outcome outcome;
  for (const auto& c : cases) {
    vbfmt::formatFile(vbfmt::SourceText(c.source), c.settings, c.force, outcome);
    EXPECT_TRUE(outcome.changes.empty()) << c.name;
    const std::string text = outcome.text;
    vbfmt::formatFile(vbfmt::SourceText(c.source), c.settings, c.force, outcome, vbfmt::Changes::kListed);
    EXPECT_EQ(outcome.text, text) << c.name;
    EXPECT_EQ(outcome.formatted, c.formatted) << c.name;
    std::string applied;
    std::size_t at = 0;
    for (const vbfmt::Change& change : outcome.changes) {
      applied.append(c.source, at, change.begin - at).append(outcome.text, change.from, change.to - change.from);
      at = change.end;
    }
    applied.append(c.source, at);
    EXPECT_EQ(applied, c.formatted ? outcome.text : c.source) << c.name;
    EXPECT_EQ(outcome.changes.empty(), outcome.text == c.source) << c.name;
  }
}

// What an editor shows as the text is typed: the same words as
// formatFile, a line-end conflict among the block faults in line order,
// without the text written.
TEST(FormatFile, DiagnosticsWhileTyping) {
  using vbfmt::DiagnosticKind;
  const std::string joins = "a CR at the end of the line's text would join an LF line end; left unchanged";
  const struct {
    const char* name;
    Settings settings;
    std::string source;
    std::vector<vbfmt::Diagnostic> diagnostics;
  } cases[] = {
      {"nothing to say", {}, "Sub A()\nx\r\r\nEnd Sub\n", {}},
      {"a CR that would join an LF line end",
       {.endOfLine = EndOfLine::kLf},
       "Sub A()\nx\r\r\nEnd Sub\n",
       {{DiagnosticKind::kLineEndConflict, 2, joins}}},
      {"between block faults",
       {.endOfLine = EndOfLine::kLf},
       "Loop\nx\r\r\nSub A()\n",
       {{DiagnosticKind::kBlockFault, 1, "'Loop' closes no block"},
        {DiagnosticKind::kLineEndConflict, 2, joins},
        {DiagnosticKind::kBlockFault, 3, "'Sub' is never closed"}}},
      {"text in UTF-16",
       {},
       std::string("S\0u\0b\0\n\0", 8),
       {{DiagnosticKind::kRefusedEncoding, 0,
         "UTF-16LE text, by the NUL bytes in its characters; vbfmt formats only 8-bit text and UTF-8"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vbfmt::diagnosticsOf(vbfmt::SourceText(c.source), c.settings), c.diagnostics) << c.name;
    // formatFile says the same of the text, but for the faults it stops
    // looking for past a conflict.
    const vbfmt::Outcome outcome = vbfmt::formatFile(vbfmt::SourceText(c.source), c.settings, false);
    for (const vbfmt::Diagnostic& diagnostic : outcome.diagnostics) {
      EXPECT_NE(std::find(c.diagnostics.begin(), c.diagnostics.end(), diagnostic), c.diagnostics.end()) << c.name;
    }
  }
}

}  // namespace

}  // namespace vbfmt
