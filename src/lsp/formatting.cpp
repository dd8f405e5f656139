// Formatting for the editor.
#include "lsp/formatting.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "vbfmt/document.h"
#include "vbfmt/edits.h"
#include "vbfmt/scan.h"
#include "vbfmt/typing.h"

namespace vbfmt {

using common::commonPrefix;
using common::commonSuffix;
using common::countLeadingBlanks;
using common::withoutBlanks;

namespace {

Json textEdit(const TextDocument& document, std::size_t begin, std::size_t end, std::string_view text,
              PositionEncoding encoding) {
  return twoMembers("range", rangeJson(document.positionOf(begin, encoding), document.positionOf(end, encoding)),
                    "newText", text);
}

void writeTextEdits(JsonWriter& out, const TextDocument& document, const std::vector<Edit>& edits,
                    PositionEncoding encoding) {
  out.StartArray();
  for (const Edit& edit : edits) {
    out.StartObject();
    out.Key("newText");
    writeString(out, edit.text);
    out.Key("range");
    writeRange(out, document.positionOf(edit.begin, encoding), document.positionOf(edit.end, encoding));
    out.EndObject();
  }
  out.EndArray();
}

// The document formatted, forced past faults or not, with the changes
// the writer made if asked. What vbfmt refuses to format at all, the
// request refuses, in the library's words; block faults leave edits out
// where they lie.
vbfmt::Outcome formatted(const TextDocument& document, const Settings& settings, bool force,
                         vbfmt::Changes changes = vbfmt::Changes::kOmitted) {
  vbfmt::Outcome outcome = vbfmt::formatFile(vbfmt::SourceText(document.text()), settings, force, changes);
  for (const vbfmt::Diagnostic& diagnostic : outcome.diagnostics) {
    switch (diagnostic.kind) {
      case vbfmt::DiagnosticKind::kBlockFault:
        break;
      case vbfmt::DiagnosticKind::kRefusedEncoding:
      case vbfmt::DiagnosticKind::kLineEndConflict:
        throw RequestError(ErrorCode::kRequestFailed, diagnostic.message);
      case vbfmt::DiagnosticKind::kInternalError:
        throw RequestError(ErrorCode::kInternalError, diagnostic.message);
    }
  }
  return outcome;
}

// `changes` as edits whose text lies in `text`, the formatted text.
std::vector<Edit> editsOf(std::string_view text, std::span<const vbfmt::Change> changes) {
  std::vector<Edit> edits;
  edits.reserve(changes.size());
  for (const vbfmt::Change& change : changes) {
    edits.push_back({change.begin, change.end, text.substr(change.from, change.to - change.from)});
  }
  return edits;
}

// The changes the writer made to the lines that start in [from, to) of
// the document, as edits (see changesWithin).
std::vector<Edit> editsOf(const TextDocument& document, const vbfmt::Outcome& outcome, std::size_t from,
                          std::size_t to) {
  const std::optional<std::vector<vbfmt::Change>> changes =
      changesWithin(document.text(), outcome.text, outcome.changes, from, to);
  if (!changes) throw RequestError(ErrorCode::kInternalError, "the formatted text differs in more than blanks");
  return editsOf(outcome.text, *changes);
}

// True if a block fault of `outcome` lies on the lines from `first` to
// `last`.
bool faultOnLines(const TextDocument& document, const vbfmt::Outcome& outcome, std::size_t first, std::size_t last) {
  const LfLines lines(document.text());
  return std::any_of(outcome.diagnostics.begin(), outcome.diagnostics.end(), [&](const vbfmt::Diagnostic& fault) {
    const std::size_t line = document.lineOf(lines.start(fault.line));
    return line >= first && line <= last;
  });
}

// True if line `line` starts where a line of vbfmt's starts: the first, or
// one after an LF. Lines after a CR alone are text of the line before.
bool startsLfLine(const TextDocument& document, std::size_t line) {
  const std::size_t start = document.lineStart(line);
  return start == 0 || document.text()[start - 1] == '\n';
}

// The edit that gives `line`, which starts at `start`, the leading blanks
// `indent` in place of its first `blanks` bytes, less what both start and
// end with; none if they are the same. Only those blanks change, so they
// are compared alone: the line is not formatted, nor its text diffed.
void reindent(const TextDocument& document, std::size_t start, std::string_view line, std::size_t blanks,
              std::string_view indent, PositionEncoding encoding, Json& edits) {
  const std::string_view old = line.substr(0, blanks);
  const std::size_t prefix = commonPrefix(old, indent);
  const std::string_view oldRest = old.substr(prefix);
  const std::string_view newRest = indent.substr(prefix);
  const std::size_t suffix = commonSuffix(oldRest, newRest);
  if (oldRest.size() == suffix && newRest.size() == suffix) return;
  edits.push_back(textEdit(document, start + prefix, start + blanks - suffix,
                           newRest.substr(0, newRest.size() - suffix), encoding));
}

}  // namespace

void writeFormattingEdits(JsonWriter& out, const TextDocument& document, const Settings& settings,
                          PositionEncoding encoding) {
  // The writer lists what it changed as it writes: the text need not be
  // compared with the document again.
  const vbfmt::Outcome outcome = formatted(document, settings, false, vbfmt::Changes::kListed);
  writeTextEdits(out, document, editsOf(outcome.text, outcome.changes), encoding);
}

void writeRangeFormattingEdits(JsonWriter& out, const TextDocument& document, const Settings& settings, Position start,
                               Position end, PositionEncoding encoding) {
  const std::size_t first = start.line;
  std::size_t last = std::min(end.line, document.lineCount() - 1);
  if (end.character == 0 && last > first && end.line < document.lineCount()) --last;
  vbfmt::Outcome outcome;  // the edits' text lies in it
  std::vector<Edit> changes;
  if (first <= last) {
    // The writer lists what it changed, as for the whole document; the
    // changes on these lines are kept.
    outcome = formatted(document, settings, true, vbfmt::Changes::kListed);
    if (!faultOnLines(document, outcome, first, last)) {
      const std::size_t from = document.lineStart(first);
      // An edit at the very end, a final line end added, is the last line's.
      const std::size_t to =
          last + 1 < document.lineCount() ? document.lineStart(last + 1) : document.text().size() + 1;
      changes = editsOf(document, outcome, from, to);
    }
  }
  writeTextEdits(out, document, changes, encoding);
}

Json onTypeEdits(const TextDocument& document, const Settings& settings, Position position, PositionEncoding encoding) {
  Json edits = Json::array();
  const std::size_t typed = position.line;
  if (typed == 0 || typed >= document.lineCount()) return edits;
  const std::size_t done = typed - 1;
  if (!startsLfLine(document, done) || !startsLfLine(document, typed)) return edits;
  const std::string_view text = document.text();
  const SourceText source(text);
  if (!source.refusal.empty()) throw RequestError(ErrorCode::kRequestFailed, source.refusal);
  const Style style = documentStyle(source, settings);

  // The line just finished, re-indented; on the first line, its blanks
  // are those after a byte order mark.
  const std::size_t doneStart = document.lineStart(done) + (done == 0 ? source.byteOrderMark : 0);
  const std::string_view doneLine = text.substr(doneStart, document.lineEnd(done) - doneStart);
  const std::size_t doneBlanks = countLeadingBlanks(doneLine);
  const std::string doneIndent = indentFromAbove(text.substr(0, doneStart), doneLine, style);
  reindent(document, doneStart, doneLine, doneBlanks, doneIndent, encoding, edits);

  // The new line, placed after the finished one as it now stands; a blank
  // one gets the blanks where its statement will start.
  const std::size_t typedStart = document.lineStart(typed);
  const std::string_view typedLine = text.substr(typedStart, document.lineEnd(typed) - typedStart);
  std::string above(text.substr(0, doneStart));
  above.append(doneIndent).append(text.substr(doneStart + doneBlanks, typedStart - doneStart - doneBlanks));
  const std::string typedIndent = indentFromAbove(above, typedLine, style);
  const bool blank = withoutBlanks(typedLine).empty();
  const std::size_t typedBlanks = blank ? typedLine.size() : countLeadingBlanks(typedLine);
  reindent(document, typedStart, typedLine, typedBlanks, typedIndent, encoding, edits);
  return edits;
}

}  // namespace vbfmt
