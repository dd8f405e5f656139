// The source formatter's check of its own output.
#include "vbfmt/check.h"

#include "common/text.h"
#include "vbfmt/scan.h"

namespace vbfmt {

using common::countLeadingBlanks;

Allowance allowanceOf(const SourceText& source, const Style& style) {
  Allowance allowance{style.trailingBlanks, lineEndOf(style.endOfLine), style.finalNewline, std::nullopt};
  if (style.finalNewline == FinalNewline::kInsert && !endsWithLineEnd(source.bytes, source.breaks)) {
    allowance.finalEnd =
        allowance.lineEnd ? *allowance.lineEnd : mostCommon(countLineEnds(source.bytes, source.breaks));
  }
  return allowance;
}

LineBreaks writtenBreaksOf(const Allowance& allowance, LineBreaks sourceBreaks) {
  if (!allowance.lineEnd) return sourceBreaks;
  return *allowance.lineEnd == LineEnd::kCr ? LineBreaks::kCr : LineBreaks::kLf;
}

BlankCheck::BlankCheck(std::string_view source, const Allowance& allowance)
    : source_(source),
      allowance_(allowance),
      sourceBreaks_(lineBreaksOf(source)),
      writtenBreaks_(writtenBreaksOf(allowance, sourceBreaks_)) {}

bool BlankCheck::mayDrop(const SourceLine& line) const {
  return line.content.empty() && (allowance_.trailingBlanks == TrailingBlanks::kTrim || line.text.empty());
}

bool BlankCheck::mayDropAll(std::string_view source) const {
  while (!source.empty()) {
    if (!mayDrop(takeLine(source, sourceBreaks_))) return false;
  }
  return true;
}

bool BlankCheck::matchLine(const SourceLine& line, std::string_view& source, std::string_view& rest,
                           std::string_view written, bool complete) const {
  const char* const lineStart = rest.data();
  // The text: blanks, then the line without blanks at its start, with the
  // blanks at its end that the style keeps. A blank line that keeps its
  // blanks stays as it was.
  const bool keepsAll = allowance_.trailingBlanks == TrailingBlanks::kKeep;
  if (line.content.empty() && allowance_.trailingBlanks != TrailingBlanks::kTrim) {
    if (!rest.starts_with(line.text)) return false;
    rest.remove_prefix(line.text.size());
  } else {
    rest.remove_prefix(countLeadingBlanks(rest));
    const std::string_view body = keepsAll ? line.text.substr(countLeadingBlanks(line.text)) : line.content;
    if (!rest.starts_with(body)) return false;
    rest.remove_prefix(body.size());
    if (!keepsAll) rest.remove_prefix(countLeadingBlanks(rest));
  }
  // Where CRs end lines, a text written from one whose lines end at LF
  // may hold none: it would end the line.
  if (writtenBreaks_ == LineBreaks::kCr && sourceBreaks_ == LineBreaks::kLf &&
      std::string_view(lineStart, static_cast<std::size_t>(rest.data() - lineStart)).find('\r') !=
          std::string_view::npos) {
    return false;
  }
  // The line end: its own, or the one the style asks for.
  std::optional<LineEnd> end;
  if (!line.end.empty()) {
    end = allowance_.lineEnd ? *allowance_.lineEnd : kindOf(line.end);
  } else if (allowance_.finalEnd && rest.starts_with(bytesOf(*allowance_.finalEnd))) {
    end = allowance_.finalEnd;
  }
  if (!end) return true;
  const std::string_view bytes = bytesOf(*end);
  if (!rest.starts_with(bytes)) {
    // Where the file must not end with a line end, the last lines that
    // hold nothing go, and so does the line end before them.
    if (rest.empty() && complete && allowance_.finalNewline == FinalNewline::kRemove && mayDropAll(source)) {
      source = {};
      return true;
    }
    return false;
  }
  // An LF right after a CR of the text would make it part of the line end.
  if (*end == LineEnd::kLf && rest.data() > written.data() && rest.data()[-1] == '\r') return false;
  rest.remove_prefix(bytes.size());
  return true;
}

void BlankCheck::advance(std::string_view written, bool complete) {
  if (!holds_) return;
  if (sourceAt_ == 0 && writtenAt_ == 0) {
    // A byte order mark comes before the blanks of the first line.
    const std::size_t bom = byteOrderMarkSize(source_);
    if (byteOrderMarkSize(written) != bom && (complete || written.size() >= 3)) {
      holds_ = false;
      return;
    }
    if (written.size() < bom) return;
    sourceAt_ = writtenAt_ = bom;
  }
  std::string_view rest = written.substr(writtenAt_);
  if (!complete) {
    const char breakByte = writtenBreaks_ == LineBreaks::kCr ? '\r' : '\n';
    rest = rest.substr(0, rest.find_last_of(breakByte) + 1);  // npos + 1 == 0
  }
  std::string_view source = source_.substr(sourceAt_);
  const std::size_t restSize = rest.size();
  while (!rest.empty()) {
    if (source.empty()) {
      holds_ = false;
      return;
    }
    const SourceLine line = takeLine(source, sourceBreaks_);
    if (!matchLine(line, source, rest, written, complete)) {
      holds_ = false;
      return;
    }
  }
  writtenAt_ += restSize;
  sourceAt_ = source_.size() - source.size();
  if (!complete) return;
  // What remains of the source may only be blank lines formatting leaves
  // out: a last line of blanks without a line end, emptied to nothing, or
  // where the file must not end with a line end, any that hold nothing.
  if (!source.empty()) {
    const bool onlyLastLine = allowance_.finalNewline != FinalNewline::kRemove;
    std::string_view after = source;
    const SourceLine line = takeLine(after, sourceBreaks_);
    holds_ = onlyLastLine ? mayDrop(line) && line.end.empty() && after.empty() : mayDropAll(source);
    if (!holds_) return;
  }
  // Read on its own, the text breaks where it was written to: a text of
  // LF line ends without an LF left, but with a CR, is a file of lone CRs.
  if (writtenBreaks_ == LineBreaks::kLf && lineBreaksOf(written) == LineBreaks::kCr) {
    holds_ = false;
    return;
  }
  // The end of the text: with a line end, or without, as the style says.
  const bool empty = written.size() == byteOrderMarkSize(written);
  if (allowance_.finalNewline == FinalNewline::kInsert && !empty) holds_ = endsWithLineEnd(written, writtenBreaks_);
  if (allowance_.finalNewline == FinalNewline::kRemove) holds_ = !endsWithLineEnd(written, writtenBreaks_);
}

bool differsOnlyInBlanks(std::string_view before, std::string_view after, const Allowance& allowance) {
  BlankCheck check(before, allowance);
  check.advance(after, true);
  return check.holds();
}

ConcurrentBlankCheck::ConcurrentBlankCheck(std::string_view source, const Allowance& allowance, const char* buffer)
    : check_(source, allowance), buffer_(buffer), thread_([this] { follow(); }) {}

void ConcurrentBlankCheck::written(std::size_t size) {
  written_.store(size, std::memory_order_release);
  news_.fetch_add(1, std::memory_order_release);
  news_.notify_one();
}

void ConcurrentBlankCheck::follow() {
  std::size_t checked = 0;
  for (;;) {
    const std::uint32_t seen = news_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) return;
    const std::size_t size = written_.load(std::memory_order_acquire);
    if (size != checked) {
      check_.advance(std::string_view(buffer_, size), false);
      checked = size;
    } else {
      news_.wait(seen, std::memory_order_acquire);
    }
  }
}

BlankCheck ConcurrentBlankCheck::stop() {
  if (thread_.joinable()) {
    stopping_.store(true, std::memory_order_release);
    news_.fetch_add(1, std::memory_order_release);
    news_.notify_one();
    thread_.join();
  }
  return check_;
}

}  // namespace vbfmt
