// The source formatter's placement pass.
#include "vbfmt/place.h"

#include <utility>

#include "common/text.h"

namespace vbfmt {

namespace {

// True if `line` is an #If line.
bool isDirectiveIf(const LogicalLine& line) {
  const std::string_view first = line.statement(0);
  return first.starts_with('#') && classifyStatement(first, false).action == Action::kDirectiveIf;
}

// True if the next line of code in `rest`, past blank lines and comments,
// starts with Case.
bool nextCodeIsCase(std::string_view rest, LineBreaks breaks) {
  LogicalLine next;
  std::vector<SourceLine> lines;
  while (!rest.empty()) {
    const SourceLine line = takeLine(rest, breaks);
    if (line.content.empty()) continue;
    takeLogicalLine(line, rest, breaks, next, lines);
    if (next.statementCount() == 1 && next.statement(0).empty() && next.hasComment()) continue;
    const Statement statement = classifyStatement(next.statement(0), false);
    return statement.action == Action::kMiddle && statement.block == BlockKind::kSelect;
  }
  return false;
}

// True if comments right before a line led by `lead` stand with the body
// they end rather than with that line: before a line that closes a block,
// and right after the body of a Case or If arm.
bool commentsStayWithBody(Action lead, bool blankBeforeComments) {
  switch (lead) {
    case Action::kClose:
    case Action::kDirectiveElse:
    case Action::kDirectiveEnd:
      return true;
    case Action::kMiddle:
      return !blankBeforeComments;
    default:
      return false;
  }
}

class PlacementPass {
 public:
  // Without a sink, the lines are read for their faults alone.
  PlacementPass(LineSink* sink, bool stopAtFault) : sink_(sink), stopAtFault_(stopAtFault) {}

  std::vector<Fault> run(const SourceText& source);

 private:
  void readCode(std::string_view text, std::size_t lines);
  void placeComments(std::string_view lines, const Nesting& nesting);
  bool passing() const { return sink_ != nullptr && (!stopAtFault_ || grammar_.faults().empty()); }

  LineSink* sink_;
  bool stopAtFault_;
  LineBreaks breaks_ = LineBreaks::kLf;
  BlockGrammar grammar_;
  LogicalLine logical_;
  std::vector<SourceLine> lines_;  // of the logical line being read
};

std::vector<Fault> PlacementPass::run(const SourceText& source) {
  breaks_ = source.breaks;
  if (sink_ != nullptr) sink_->verbatim(source.bytes.substr(0, source.byteOrderMark + source.header.size));
  readCode(source.code(), source.header.lines);
  grammar_.finish();
  std::vector<Fault> faults = grammar_.faults();
  if (source.header.unclosedLine != 0) {
    faults.insert(faults.begin(), {source.header.unclosedLine, "'Begin' is never ended"});
  }
  return faults;
}

// Reads `text`, the code after `lines` lines of header.
void PlacementPass::readCode(std::string_view text, std::size_t lines) {
  std::string_view rest = text;
  std::size_t number = lines;
  const std::size_t none = std::string_view::npos;
  std::size_t comments = none;  // where the waiting comment lines start
  bool blank = false;           // the line before was blank
  bool blankBeforeComments = false;
  auto offsetOf = [&](std::string_view tail) { return text.size() - tail.size(); };
  while (!rest.empty()) {
    const std::size_t start = offsetOf(rest);
    const SourceLine line = takeLine(rest, breaks_);
    if (line.content.empty()) {
      ++number;
      if (comments == none && passing()) sink_->blank(line);
      blank = true;
      continue;
    }
    const bool blankBefore = std::exchange(blank, false);
    takeLogicalLine(line, rest, breaks_, logical_, lines_);
    const std::size_t first = number + 1;
    number += lines_.size();
    const bool beforeCase = isDirectiveIf(logical_) && nextCodeIsCase(rest, breaks_);
    const LineNesting placed = grammar_.read(logical_, first, beforeCase);
    if (placed.commentOnly) {
      if (comments == none) {
        comments = start;
        blankBeforeComments = blankBefore;
      }
      continue;
    }
    if (comments != none) {
      const bool withBody = commentsStayWithBody(placed.lead, blankBeforeComments);
      placeComments(text.substr(comments, start - comments), withBody ? placed.before : placed.nesting);
      comments = none;
    }
    if (passing()) sink_->place(lines_, placed.nesting, placed.placement);
  }
  if (comments != none) placeComments(text.substr(comments), grammar_.current());
}

// Passes on comment lines and the blank lines among them: each comment,
// with the lines it goes on over, as a logical line at `nesting`.
void PlacementPass::placeComments(std::string_view lines, const Nesting& nesting) {
  if (!passing()) return;
  std::string_view rest = lines;
  LogicalLine comment;
  std::vector<SourceLine> group;
  while (!rest.empty()) {
    const SourceLine line = takeLine(rest, breaks_);
    if (line.content.empty()) {
      sink_->blank(line);
      continue;
    }
    takeLogicalLine(line, rest, breaks_, comment, group);
    sink_->place(group, nesting, Placement::kNested);
  }
}

}  // namespace

std::vector<Fault> placeSource(const SourceText& source, LineSink& sink, bool stopAtFault) {
  return PlacementPass(&sink, stopAtFault).run(source);
}

std::vector<Fault> faultsOf(const SourceText& source) { return PlacementPass(nullptr, false).run(source); }

}  // namespace vbfmt
