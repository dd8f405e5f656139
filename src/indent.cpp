// The source formatter's indentation pass.
#include "indent.h"

#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "io.h"
#include "scan.h"
#include "text.h"

namespace {

// True if `line` is an #If line.
bool isDirectiveIf(const LogicalLine& line) {
  const std::string_view first = line.statement(0);
  return first.starts_with('#') && classifyStatement(first, false).action == Action::kDirectiveIf;
}

// True if the next line of code in `rest`, past blank lines and comments,
// starts with Case.
bool nextCodeIsCase(std::string_view rest) {
  LogicalLine next;
  std::vector<SourceLine> lines;
  while (!rest.empty()) {
    const SourceLine line = takeLine(rest);
    if (line.content.empty()) continue;
    takeLogicalLine(line, rest, next, lines);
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
  // Once a fault is found, nothing more is written unless `force` is set:
  // the caller is going to use the source as it was.
  IndentPass(std::string_view source, const Style& style, bool force, std::string& out)
      : source_(source), style_(style), force_(force), out_(out) {}

  // Writes the formatted source to `out` and returns the faults found.
  std::vector<Fault> run();

 private:
  void readCode(std::string_view text, std::size_t lines);
  void writeLines(std::span<const SourceLine> lines, std::size_t column);
  void writeComments(std::string_view lines, std::size_t column);

  bool writing() const { return force_ || grammar_.faults().empty(); }

  std::string_view source_;
  const Style& style_;
  bool force_;
  std::string& out_;
  BlockGrammar grammar_;
  LogicalLine logical_;
  std::vector<SourceLine> lines_;  // of the logical line being read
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
    if (line.content.empty()) {
      ++number;
      if (comments == none && writing()) out_.append(line.end);
      blank = true;
      continue;
    }
    const bool blankBefore = std::exchange(blank, false);
    takeLogicalLine(line, rest, logical_, lines_);
    const std::size_t first = number + 1;
    number += lines_.size();
    const bool beforeCase = isDirectiveIf(logical_) && nextCodeIsCase(rest);
    const LineNesting placed = grammar_.read(logical_, first, beforeCase);
    if (placed.commentOnly) {
      if (comments == none) {
        comments = start;
        blankBeforeComments = blankBefore;
      }
      continue;
    }
    if (comments != none) {
      // Before a line that closes a block, comments stay with the body;
      // so do those right after the body of a Case or If arm.
      const bool withBody = placed.lead == Action::kClose || placed.lead == Action::kDirectiveElse ||
                            placed.lead == Action::kDirectiveEnd ||
                            (placed.lead == Action::kMiddle && !blankBeforeComments);
      const Nesting& at = withBody ? placed.before : placed.nesting;
      writeComments(text.substr(comments, start - comments), columnOf(at, Placement::kNested, style_));
      comments = none;
    }
    writeLines(lines_, columnOf(placed.nesting, placed.placement, style_));
  }
  if (comments != none) {
    writeComments(text.substr(comments), columnOf(grammar_.current(), Placement::kNested, style_));
  }
}

// Writes the physical lines of one logical line, the first at `column`.
// A later line keeps its offset from the first when it stood further in,
// and stands one level in from it otherwise.
void IndentPass::writeLines(std::span<const SourceLine> lines, std::size_t column) {
  if (!writing()) return;
  const std::size_t firstColumns = lines.size() > 1 ? indentColumns(lines[0].text, style_.tabWidth) : 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = column;
    if (i > 0) {
      const std::size_t columns = indentColumns(lines[i].text, style_.tabWidth);
      at += columns > firstColumns ? columns - firstColumns : style_.indentWidth;
    }
    appendIndent(out_, at, style_);
    const SourceLine& line = lines[i];
    // Most lines have no trailing blanks: content and line end in one go.
    if (line.content.data() + line.content.size() == line.end.data()) {
      out_.append(line.content.data(), line.content.size() + line.end.size());
    } else {
      out_.append(line.content).append(line.end);
    }
  }
}

// Writes comment lines and the blank lines among them: each comment, with
// the lines it goes on over, as a logical line at `column`.
void IndentPass::writeComments(std::string_view lines, std::size_t column) {
  if (!writing()) return;
  std::string_view rest = lines;
  LogicalLine comment;
  std::vector<SourceLine> group;
  while (!rest.empty()) {
    const SourceLine line = takeLine(rest);
    if (line.content.empty()) {
      out_.append(line.end);
      continue;
    }
    takeLogicalLine(line, rest, comment, group);
    writeLines(group, column);
  }
}

}  // namespace

FormatResult formatSource(std::string_view source, const Style& style, bool force) {
  FormatResult result;
  // Re-indenting rarely more than doubles a file. Room not written to
  // costs no memory, and a file that outgrows it moves once.
  try {
    reserveLargeBuffer(result.text, 2 * source.size() + 4096);
  } catch (const std::bad_alloc&) {
    result.text.reserve(source.size() + source.size() / 4 + 4096);
  }
  result.faults = IndentPass(source, style, force, result.text).run();
  if (!result.faults.empty() && !force) {
    result.text.assign(source);
  } else if (!differsOnlyInBlanks(source, result.text)) {
    result.text.assign(source);
    result.internalError = true;
  }
  return result;
}

// Walks both texts a line at a time: each line of `before` must reappear
// in `after` as its content between blanks, then its own line end.
bool differsOnlyInBlanks(std::string_view before, std::string_view after) {
  const std::size_t bom = byteOrderMarkSize(before);
  if (byteOrderMarkSize(after) != bom) return false;
  before.remove_prefix(bom);
  after.remove_prefix(bom);
  while (!before.empty()) {
    const SourceLine line = takeLine(before);
    after.remove_prefix(countLeadingBlanks(after));
    if (!after.starts_with(line.content)) return false;
    after.remove_prefix(line.content.size());
    after.remove_prefix(countLeadingBlanks(after));
    if (!after.starts_with(line.end)) return false;
    after.remove_prefix(line.end.size());
  }
  return after.empty();
}
