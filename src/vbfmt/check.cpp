// The source formatter's check of its own output.
#include "vbfmt/check.h"

#include "common/text.h"
#include "vbfmt/scan.h"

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
  if (!complete) rest = rest.substr(0, rest.find_last_of('\n') + 1);  // npos + 1 == 0
  std::string_view source = source_.substr(sourceAt_);
  const std::size_t restSize = rest.size();
  while (!rest.empty()) {
    if (source.empty()) {
      holds_ = false;
      return;
    }
    const SourceLine line = takeLine(source);
    rest.remove_prefix(countLeadingBlanks(rest));
    if (!rest.starts_with(line.content)) {
      holds_ = false;
      return;
    }
    rest.remove_prefix(line.content.size());
    rest.remove_prefix(countLeadingBlanks(rest));
    if (!rest.starts_with(line.end)) {
      holds_ = false;
      return;
    }
    rest.remove_prefix(line.end.size());
  }
  writtenAt_ += restSize;
  sourceAt_ = source_.size() - source.size();
  if (complete && !source.empty()) {
    // What remains of the source may only be a last line of blanks, which
    // formatting empties to nothing.
    const SourceLine line = takeLine(source);
    holds_ = line.content.empty() && line.end.empty() && source.empty();
  }
}

bool differsOnlyInBlanks(std::string_view before, std::string_view after) {
  BlankCheck check(before);
  check.advance(after, true);
  return check.holds();
}

ConcurrentBlankCheck::ConcurrentBlankCheck(std::string_view source, const char* buffer)
    : check_(source), buffer_(buffer), thread_([this] { follow(); }) {}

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
