// The source formatter's indentation pass.
#include "vbfmt/indent.h"

#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "common/io.h"
#include "common/text.h"
#include "vbfmt/check.h"
#include "vbfmt/place.h"
#include "vbfmt/scan.h"

namespace vbfmt {

using common::countLeadingBlanks;
using common::reserveLargeBuffer;

namespace {

// Files this large are checked on a second thread while they are written.
constexpr std::size_t kConcurrentCheckSize = std::size_t{1} << 20;

// How much new text the check is told of at a time.
constexpr std::size_t kCheckStep = std::size_t{1} << 16;

// Writes the placed lines re-indented in a style, with the trailing
// blanks and line ends it asks for, telling a check that follows the text
// as it is written about the whole lines written, and marking where each
// line of `source` was written if `kMarked`: a writer that keeps no marks
// has no test for them on each line.
template <bool kMarked>
class IndentWriter : public LineSink {
 public:
  IndentWriter(std::string_view source, const Style& style, const Allowance& allowance, LineBreaks breaks,
               std::string& out, ConcurrentBlankCheck* check, std::vector<LineMark>* marks)
      : source_(source),
        style_(style),
        allowance_(allowance),
        breaks_(breaks),
        holdEnds_(allowance.finalNewline == FinalNewline::kRemove),
        out_(out),
        check_(check),
        marks_(marks) {}

  void verbatim(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (!allowance_.lineEnd && !holdEnds_) {
      mark(bytes);
      makeRoom(bytes.size());
      out_.append(bytes);
      return;
    }
    while (!bytes.empty()) {
      mark(bytes);
      const SourceLine line = takeLine(bytes, breaks_);
      appendText(line.text);
      appendEnd(line.end);
    }
  }

  void blank(const SourceLine& line) override {
    mark(line.text);
    if (allowance_.trailingBlanks != TrailingBlanks::kTrim) appendText(line.text);
    appendEnd(line.end);
    tellCheck();
  }

  // A later line of a continued statement keeps its offset from the first
  // when it stood further in, and stands one level in from it otherwise.
  void place(std::span<const SourceLine> lines, const Nesting& nesting, Placement placement) override {
    const std::size_t column = columnOf(nesting, placement, style_);
    const std::size_t firstColumns = lines.size() > 1 ? indentColumns(lines[0].text, style_.tabWidth) : 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::size_t at = column;
      if (i > 0) {
        const std::size_t columns = indentColumns(lines[i].text, style_.tabWidth);
        at += columns > firstColumns ? columns - firstColumns : style_.indentWidth;
      }
      mark(lines[i].text);
      write(lines[i], at);
    }
    tellCheck();
  }

  // Ends the text as the style asks: the line ends held back at its end
  // go, or a last line without a line end gets one. Precondition: no check
  // follows the text any more.
  void finish() {
    held_.clear();
    const bool empty = out_.size() == byteOrderMarkSize(out_);
    if (allowance_.finalEnd && !empty && !endsWithLineEnd(out_, writtenBreaksOf(allowance_, breaks_))) {
      out_.append(bytesOf(*allowance_.finalEnd));
    }
    if constexpr (kMarked) {
      if (open_) closeLine({source_.size(), out_.size()});
      open_ = false;
    }
  }

 private:
  // Marks that the source from `rest` on is written from here on: after
  // the line ends held back, which text that follows brings out.
  void mark(std::string_view rest) {
    if constexpr (!kMarked) return;
    const LineMark here{static_cast<std::size_t>(rest.data() - source_.data()), out_.size() + held_.size()};
    if (open_) closeLine(here);
    open_ = true;
    line_ = here;
  }

  // Ends the line that started at line_ at `end`: a line written as it
  // stood needs no marks; one that changed is marked at both ends or, past
  // kLinesMarkedAlone changed lines, joined to a changed line just before,
  // so that a file whose every line changes keeps a thousand marks, not
  // one a line. A line whose line end is held back is marked as it is:
  // whether it changed shows once the text is whole.
  void closeLine(LineMark end) {
    const std::string_view written(out_);
    const bool settled = end.text <= written.size();
    if (settled && end.source - line_.source == end.text - line_.text &&
        source_.substr(line_.source, end.source - line_.source) == written.substr(line_.text, end.text - line_.text)) {
      return;
    }
    if (settled) ++changedLines_;
    const bool follows = !marks_->empty() && marks_->back() == line_;
    if (settled && follows && joinable_ && changedLines_ > kLinesMarkedAlone + 1) {
      marks_->back() = end;
      return;
    }
    if (!follows) marks_->push_back(line_);
    marks_->push_back(end);
    joinable_ = settled;
  }

  // The buffer a check follows must not move: before text would outgrow
  // it, the check stops, and takes up the rest once the text is whole.
  void makeRoom(std::size_t bytes) {
    if (check_ != nullptr && check_->running() && out_.size() + bytes > out_.capacity()) check_->stop();
  }

  void tellCheck() {
    if (check_ != nullptr && out_.size() - told_ >= kCheckStep) {
      told_ = out_.size();
      check_->written(told_);
    }
  }

  // Where the file must end without a line end, line ends wait in held_
  // until text follows them, so that those at the very end are never
  // written (and never checked as written).
  void appendText(std::string_view text) {
    if (text.empty()) return;
    makeRoom(held_.size() + text.size());
    out_.append(held_);
    held_.clear();
    out_.append(text);
  }

  // Appends `end`, a line's own line end, or the one the style asks for.
  void appendEnd(std::string_view end) {
    if (end.empty()) return;
    const std::string_view bytes = allowance_.lineEnd ? bytesOf(*allowance_.lineEnd) : end;
    if (holdEnds_) {
      held_.append(bytes);
      return;
    }
    makeRoom(bytes.size());
    out_.append(bytes);
  }

  void write(const SourceLine& line, std::size_t column) {
    // A column needs at most a blank a column; held line ends, content and
    // line end follow.
    makeRoom(held_.size() + column + line.text.size() + 2);
    out_.append(held_);
    held_.clear();
    // Text that starts like a byte order mark must not come to start the
    // file, where it would be read as one: such a line keeps its blanks.
    if (out_.empty() && byteOrderMarkSize(line.content) > 0) {
      out_.append(line.text.substr(0, countLeadingBlanks(line.text)));
    } else {
      appendIndent(out_, column, style_);
    }
    const std::string_view body = allowance_.trailingBlanks == TrailingBlanks::kKeep
                                      ? line.text.substr(countLeadingBlanks(line.text))
                                      : line.content;
    // Most lines keep their line end and have no trailing blanks to lose:
    // text and line end in one go.
    if (!allowance_.lineEnd && !holdEnds_ && body.data() + body.size() == line.end.data()) {
      out_.append(body.data(), body.size() + line.end.size());
    } else {
      out_.append(body);
      appendEnd(line.end);
    }
  }

  std::string_view source_;
  const Style& style_;
  const Allowance& allowance_;
  LineBreaks breaks_;
  bool holdEnds_;
  std::string held_;
  std::string& out_;
  ConcurrentBlankCheck* check_;
  std::vector<LineMark>* marks_;
  LineMark line_;  // where the line being written started, if open_
  bool open_ = false;
  std::size_t changedLines_ = 0;  // of those not held back
  bool joinable_ = false;         // the last mark ends a changed line not held back
  std::size_t told_ = 0;
};

// The fault of a source whose line ends, as `allowance` asks them, would
// make a CR of a line's text part of a line end, if there is one.
std::optional<Fault> lineEndFaultOf(const SourceText& source, const Allowance& allowance) {
  const std::size_t line = lineEndConflict(source.bytes, source.breaks, allowance.lineEnd, allowance.finalEnd);
  if (line == 0) return std::nullopt;
  if (allowance.lineEnd == LineEnd::kCr) return Fault{line, "a CR inside the line would end it under end_of_line = cr"};
  return Fault{line, "a CR at the end of the line's text would join an LF line end"};
}

// The fault of a text written with LF line ends that reads back as a file
// of lone CRs, its only LFs gone with the line ends at its end, if it is.
std::optional<Fault> lineEndFaultOfWritten(std::string_view text, LineBreaks written) {
  if (written == LineBreaks::kCr || lineBreaksOf(text) == LineBreaks::kLf) return std::nullopt;
  return Fault{1, "a CR inside the line would end it once the file's last LF goes"};
}

}  // namespace

std::optional<Fault> lineEndFaultOf(const SourceText& source, const Style& style) {
  return lineEndFaultOf(source, allowanceOf(source, style));
}

FormatResult formatSource(const SourceText& source, const Style& style, bool force) {
  FormatResult result;
  formatSource(source, style, force, result);
  return result;
}

void formatSource(const SourceText& sourceText, const Style& style, bool force, FormatResult& result, LineMarks marks) {
  result.text.clear();
  result.marks.clear();
  result.faults.clear();
  result.internalError = false;
  result.lineEndFault.reset();
  const std::string_view source = sourceText.bytes;
  const LineBreaks breaks = sourceText.breaks;
  const Allowance allowance = allowanceOf(sourceText, style);
  result.lineEndFault = lineEndFaultOf(sourceText, allowance);
  if (result.lineEndFault) {
    result.text.assign(source);
    return;
  }
  // Re-indenting rarely more than doubles a file. Room not written to
  // costs no memory, and a file that outgrows it moves once.
  const std::size_t room = 2 * source.size() + 4096;
  if (result.text.capacity() < room) {
    try {
      reserveLargeBuffer(result.text, room);
    } catch (const std::bad_alloc&) {
      result.text.reserve(source.size() + source.size() / 4 + 4096);
    }
  }
  // A large file is checked on a second thread as it is written.
  std::optional<ConcurrentBlankCheck> concurrent;
  if (source.size() >= kConcurrentCheckSize) {
    try {
      concurrent.emplace(source, allowance, result.text.data());
    } catch (const std::system_error&) {
      // No thread to be had (a limit on processes, no memory, a build
      // without threads): the check runs on this one when the text is done.
    }
  }
  ConcurrentBlankCheck* const follower = concurrent ? &*concurrent : nullptr;
  // Without force a fault means the source stays as it is, so writing on
  // past it would be wasted.
  const auto place = [&](auto& writer) { result.faults = placeSource(sourceText, writer, !force); };
  IndentWriter<true> marking(source, style, allowance, breaks, result.text, follower, &result.marks);
  IndentWriter<false> plain(source, style, allowance, breaks, result.text, follower, nullptr);
  if (marks == LineMarks::kKept) {
    place(marking);
  } else {
    place(plain);
  }
  BlankCheck check = concurrent ? concurrent->stop() : BlankCheck(source, allowance);
  if (!result.faults.empty() && !force) {
    result.text.assign(source);
    result.marks.clear();
    return;
  }
  if (marks == LineMarks::kKept) {
    marking.finish();
  } else {
    plain.finish();
  }
  result.lineEndFault = lineEndFaultOfWritten(result.text, writtenBreaksOf(allowance, breaks));
  if (result.lineEndFault) {
    result.text.assign(source);
    result.marks.clear();
    return;
  }
  check.advance(result.text, true);
  if (!check.holds()) {
    result.text.assign(source);
    result.marks.clear();
    result.internalError = true;
  }
}

}  // namespace vbfmt
