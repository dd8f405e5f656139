// The source formatter's indentation pass.
#include "indent.h"

#include <string_view>
#include <utility>

#include "scan.h"
#include "text.h"

namespace {

std::string_view withoutBlanks(std::string_view text) {
  text.remove_prefix(countLeadingBlanks(text));
  return withoutTrailingBlanks(text);
}

// True if the first statement of `line` is `action`.
bool leadsWith(const LogicalLine& line, Action action) {
  return classifyStatement(line.statement(0), false).action == action;
}

// True if the next line of code in `rest`, past blank lines and comments,
// starts with Case.
bool nextCodeIsCase(std::string_view rest) {
  LogicalLine next;
  while (!rest.empty()) {
    std::string_view content = withoutBlanks(takeLine(rest).text);
    if (content.empty()) continue;
    bool continued = next.start(content);
    while (continued && !rest.empty() && !(content = withoutBlanks(takeLine(rest).text)).empty()) {
      continued = next.extend(content);
    }
    if (next.statementCount() == 1 && next.statement(0).empty() && next.hasComment()) continue;
    const Statement statement = classifyStatement(next.statement(0), false);
    return statement.action == Action::kMiddle && statement.block == BlockKind::kSelect;
  }
  return false;
}

// One pass over a source: reads it line by line, has the grammar place
// each logical line, and writes it re-indented. An own-line comment is
// placed by the code line after it, so comment lines (and blank lines
// among them) wait until that line is read.
class IndentPass {
 public:
  IndentPass(std::string_view source, const Style& style, std::string& out)
      : source_(source), style_(style), out_(out) {}

  // Writes the formatted source to `out` and returns the faults found.
  std::vector<Fault> run();

 private:
  void readCode(std::string_view text, std::size_t lines);
  void writeLines(std::string_view lines, std::size_t column);
  void writeComments(std::string_view lines, std::size_t column);
  void writeLine(std::string_view content, std::size_t column, std::string_view end);

  std::string_view source_;
  const Style& style_;
  std::string& out_;
  BlockGrammar grammar_;
  LogicalLine logical_;
};

std::vector<Fault> IndentPass::run() {
  const std::size_t bom = byteOrderMarkSize(source_);
  out_.append(source_.substr(0, bom));
  const std::string_view text = source_.substr(bom);
  const DesignerHeader header = findDesignerHeader(text);
  out_.append(text.substr(0, header.size));
  readCode(text.substr(header.size), header.lines);
  grammar_.finish();
  std::vector<Fault> faults = grammar_.faults();
  if (header.unclosedLine != 0) faults.insert(faults.begin(), {header.unclosedLine, "'Begin' is never ended"});
  return faults;
}

// Reads `text`, the code after `lines` lines of header, and writes it.
void IndentPass::readCode(std::string_view text, std::size_t lines) {
  std::string_view rest = text;
  std::size_t number = lines;
  const std::size_t none = std::string_view::npos;
  std::size_t comments = none;  // where the waiting comment lines start
  bool blank = false;            // the line before was blank
  bool blankBeforeComments = false;
  auto offsetOf = [&](std::string_view tail) { return text.size() - tail.size(); };
  while (!rest.empty()) {
    const std::size_t start = offsetOf(rest);
    const SourceLine line = takeLine(rest);
    ++number;
    const std::string_view content = withoutBlanks(line.text);
    if (content.empty()) {
      if (comments == none) out_.append(line.end);
      blank = true;
      continue;
    }
    const bool blankBefore = std::exchange(blank, false);
    const std::size_t first = number;
    bool continued = logical_.start(content);
    while (continued && !rest.empty()) {
      std::string_view after = rest;
      const std::string_view next = withoutBlanks(takeLine(after).text);
      if (next.empty()) break;  // a blank line ends any statement
      rest = after;
      ++number;
      continued = logical_.extend(next);
    }
    const bool beforeCase = leadsWith(logical_, Action::kDirectiveIf) && nextCodeIsCase(rest);
    const LineNesting placed = grammar_.read(logical_, first, beforeCase);
    if (placed.commentOnly) {
      if (comments == none) {
        comments = start;
        blankBeforeComments = blankBefore;
      }
      continue;
    }
    if (comments != none) {
      const bool withBody = placed.lead == Action::kClose || placed.lead == Action::kDirectiveElse ||
                            placed.lead == Action::kDirectiveEnd ||
                            (placed.lead == Action::kMiddle && !blankBeforeComments);
      const Nesting& at = withBody ? placed.before : placed.nesting;
      writeComments(text.substr(comments, start - comments), columnOf(at, Placement::kNested, style_));
      comments = none;
    }
    writeLines(text.substr(start, offsetOf(rest) - start), columnOf(placed.nesting, placed.placement, style_));
  }
  if (comments != none) {
    writeComments(text.substr(comments), columnOf(grammar_.current(), Placement::kNested, style_));
  }
}

// Writes the physical lines of one logical line, the first at `column`.
// A later line keeps its offset from the first when it stood further in,
// and stands one level in from it otherwise.
void IndentPass::writeLines(std::string_view lines, std::size_t column) {
  const SourceLine first = takeLine(lines);
  const std::size_t firstColumns = indentColumns(first.text, style_.tabWidth);
  writeLine(withoutBlanks(first.text), column, first.end);
  while (!lines.empty()) {
    const SourceLine line = takeLine(lines);
    const std::size_t columns = indentColumns(line.text, style_.tabWidth);
    const std::size_t offset = columns > firstColumns ? columns - firstColumns : style_.indentWidth;
    writeLine(withoutBlanks(line.text), column + offset, line.end);
  }
}

// Writes comment lines and the blank lines among them: each comment, with
// the lines it goes on over, as a logical line at `column`.
void IndentPass::writeComments(std::string_view lines, std::size_t column) {
  std::string_view rest = lines;
  while (!rest.empty()) {
    const std::string_view start = rest;
    SourceLine line = takeLine(rest);
    if (withoutBlanks(line.text).empty()) {
      out_.append(line.end);
      continue;
    }
    while (endsInContinuation(withoutBlanks(line.text)) && !rest.empty()) {
      std::string_view after = rest;
      line = takeLine(after);
      if (withoutBlanks(line.text).empty()) break;
      rest = after;
    }
    writeLines(start.substr(0, start.size() - rest.size()), column);
  }
}

void IndentPass::writeLine(std::string_view content, std::size_t column, std::string_view end) {
  if (!content.empty()) appendIndent(out_, column, style_);
  out_.append(content);
  out_.append(end);
}

}  // namespace

FormatResult formatSource(std::string_view source, const Style& style, bool force) {
  FormatResult result;
  result.text.reserve(source.size() + source.size() / 4 + 64);
  result.faults = IndentPass(source, style, result.text).run();
  if (!result.faults.empty() && !force) {
    result.text.assign(source);
  } else if (!differsOnlyInBlanks(source, result.text)) {
    result.text.assign(source);
    result.internalError = true;
  }
  return result;
}

bool differsOnlyInBlanks(std::string_view before, std::string_view after) {
  const std::size_t bom = byteOrderMarkSize(before);
  if (byteOrderMarkSize(after) != bom) return false;
  before.remove_prefix(bom);
  after.remove_prefix(bom);
  while (!before.empty() && !after.empty()) {
    const SourceLine a = takeLine(before);
    const SourceLine b = takeLine(after);
    if (a.end != b.end || withoutBlanks(a.text) != withoutBlanks(b.text)) return false;
  }
  return before.empty() && after.empty();
}
