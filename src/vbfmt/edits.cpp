// What formatting changed, as small edits of the source.
#include "vbfmt/edits.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"

namespace vbfmt {

using common::countLeadingBlanks;
using common::isBlank;

namespace {

// The first line of `rest`, with its line end if it has one, cut off its
// front; `breaks` says where lines end (see lineBreaksOf).
std::string_view takeLineWithEnd(std::string_view& rest, LineBreaks breaks) {
  const SourceLine line = takeLine(rest, breaks);
  return {line.text.data(), line.text.size() + line.end.size()};
}

bool isBlankOrLineEnd(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

// The size of `text`, a line after its leading blanks, without the blanks
// and line end bytes it ends with.
std::size_t contentSize(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isBlankOrLineEnd(text[n - 1])) --n;
  return n;
}

bool onlyBlanksAndLineEnds(std::string_view text) { return std::all_of(text.begin(), text.end(), isBlankOrLineEnd); }

std::size_t commonPrefix(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::size_t commonSuffix(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

// Past one edit for each kJoinedGap bytes of the source, beyond the first
// kAlwaysSmallEdits, edits closer than that are joined: so an editor's
// reply holds a few times the document at most, not a hundred.
constexpr std::size_t kJoinedGap = 32;
constexpr std::size_t kAlwaysSmallEdits = 1024;

// True if offset `at` of `text` falls between a CR and its LF.
bool splitsLineEnd(std::string_view text, std::size_t at) {
  return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

// Collects the edits, each as small as it can be until there are too many
// (see blankEdits); then joins each to the one before it where less than
// kJoinedGap bytes lie between them.
class EditList {
 public:
  // Keeps the edits that begin in [from, to) of `source` alone.
  EditList(std::string_view source, std::size_t from, std::size_t to)
      : source_(source), from_(from), to_(to), limit_(source.size() / kJoinedGap + kAlwaysSmallEdits) {}

  // Replaces `old`, a part of the source, by `now`, a part of the formatted
  // text, leaving out what both start and end with.
  void replace(std::string_view old, std::string_view now) {
    std::size_t prefix = commonPrefix(old, now);
    std::size_t suffix = commonSuffix(old.substr(prefix), now.substr(prefix));
    const std::size_t begin = offsetIn(source_, old) + prefix;
    const std::size_t end = offsetIn(source_, old) + old.size() - suffix;
    if (begin == end && prefix + suffix == now.size()) return;
    // A line end is replaced whole or not at all.
    if (splitsLineEnd(source_, begin) && prefix > 0) --prefix;
    if (splitsLineEnd(source_, end) && suffix > 0) --suffix;
    old = old.substr(prefix, old.size() - prefix - suffix);
    now = now.substr(prefix, now.size() - prefix - suffix);
    add({offsetIn(source_, old), offsetIn(source_, old) + old.size(), now});
  }

  std::vector<Edit> take() { return std::move(edits_); }

 private:
  void add(const Edit& edit) {
    if (edit.begin < from_ || edit.begin >= to_) return;
    if (joining_ && !edits_.empty() && edit.begin - edits_.back().end < kJoinedGap) {
      joinToLast(edit);
      return;
    }
    edits_.push_back(edit);
    if (!joining_ && edits_.size() > limit_) joinAll();
  }

  // Makes the last edit reach over `edit` and what lies between them,
  // which both texts share.
  void joinToLast(const Edit& edit) {
    Edit& last = edits_.back();
    last.end = edit.end;
    last.text = std::string_view(last.text.data(),
                                 static_cast<std::size_t>(edit.text.data() + edit.text.size() - last.text.data()));
  }

  void joinAll() {
    joining_ = true;
    std::vector<Edit> small = std::move(edits_);
    edits_.clear();
    for (const Edit& edit : small) add(edit);
  }

  static std::size_t offsetIn(std::string_view whole, std::string_view part) {
    return static_cast<std::size_t>(part.data() - whole.data());
  }

  std::string_view source_;
  std::size_t from_;
  std::size_t to_;
  std::size_t limit_;  // edits kept small, at most
  bool joining_ = false;
  std::vector<Edit> edits_;
};

}  // namespace

std::optional<std::vector<Edit>> blankEdits(std::string_view source, std::string_view formatted) {
  return blankEdits(source, formatted, 0, source.size() + 1);
}

std::optional<std::vector<Edit>> blankEdits(std::string_view source, std::string_view formatted, std::size_t from,
                                            std::size_t to) {
  EditList edits(source, from, to);
  // A byte order mark that both keep is no part of the first line: the
  // blanks after it are its leading blanks.
  const std::size_t bom = byteOrderMarkSize(source);
  const bool keptBom = bom > 0 && formatted.starts_with(source.substr(0, bom));
  std::string_view oldRest = source.substr(keptBom ? bom : 0);
  std::string_view newRest = formatted.substr(keptBom ? bom : 0);
  // Each text's lines end as its own bytes say: formatting may have made a
  // file of lone CRs one of LF, or the other way round.
  const LineBreaks oldBreaks = lineBreaksOf(source);
  const LineBreaks newBreaks = lineBreaksOf(formatted);
  while (!oldRest.empty() && !newRest.empty()) {
    const std::string_view old = takeLineWithEnd(oldRest, oldBreaks);
    const std::string_view now = takeLineWithEnd(newRest, newBreaks);
    const std::size_t oldLead = countLeadingBlanks(old);
    const std::size_t newLead = countLeadingBlanks(now);
    const std::size_t oldTail = oldLead + contentSize(old.substr(oldLead));
    const std::size_t newTail = newLead + contentSize(now.substr(newLead));
    if (old.substr(oldLead, oldTail - oldLead) != now.substr(newLead, newTail - newLead)) return std::nullopt;
    edits.replace(old.substr(0, oldLead), now.substr(0, newLead));
    edits.replace(old.substr(oldTail), now.substr(newTail));
  }
  // Lines only one text has at its end: blank lines added or dropped.
  if (!onlyBlanksAndLineEnds(oldRest) || !onlyBlanksAndLineEnds(newRest)) return std::nullopt;
  edits.replace(oldRest, newRest);
  return edits.take();
}

namespace {

// The parts of a source and of what the writer wrote for each, from its
// marks: part `i` lies between boundary `i` and boundary `i + 1`. A part
// that changed is one line, or past kLinesMarkedAlone of them, maybe a
// run of lines.
class MarkedLines {
 public:
  MarkedLines(std::string_view source, std::string_view formatted, std::span<const LineMark> marks)
      : source_(source), formatted_(formatted), marks_(marks) {}

  std::size_t count() const { return marks_.size() + 1; }

  // Where line `i` starts in both texts; boundary count() is where both
  // end. A mark past the end of the formatted text, after line ends that
  // were dropped, stands at its end.
  LineMark boundary(std::size_t i) const {
    if (i == 0) return {};
    if (i > marks_.size()) return {source_.size(), formatted_.size()};
    return {marks_[i - 1].source, std::min(marks_[i - 1].text, formatted_.size())};
  }

  std::string_view old(std::size_t i) const { return between(source_, boundary(i).source, boundary(i + 1).source); }
  std::string_view now(std::size_t i) const { return between(formatted_, boundary(i).text, boundary(i + 1).text); }
  bool changed(std::size_t i) const { return old(i) != now(i); }

 private:
  static std::string_view between(std::string_view text, std::size_t from, std::size_t to) {
    return text.substr(from, to - from);
  }

  std::string_view source_;
  std::string_view formatted_;
  std::span<const LineMark> marks_;
};

// The edits of one changed line, `old` in the source and `now` as
// written: of its leading blanks, and of its trailing blanks and line end.
// Were there more (the writer breaking its promise, which the check after
// it catches), the line is replaced whole.
void addLineEdits(EditList& edits, std::string_view old, std::string_view now) {
  const std::size_t oldLead = countLeadingBlanks(old);
  const std::size_t newLead = countLeadingBlanks(now);
  const std::size_t oldTail = oldLead + contentSize(old.substr(oldLead));
  const std::size_t newTail = newLead + contentSize(now.substr(newLead));
  if (old.substr(oldLead, oldTail - oldLead) != now.substr(newLead, newTail - newLead)) {
    edits.replace(old, now);
    return;
  }
  edits.replace(old.substr(0, oldLead), now.substr(0, newLead));
  edits.replace(old.substr(oldTail), now.substr(newTail));
}

}  // namespace

std::vector<Change> changesOf(std::string_view source, std::string_view formatted, std::span<const LineMark> marks) {
  const MarkedLines lines(source, formatted, marks);
  // The runs of consecutive changed parts, each [first, last + 1); while
  // the changed parts are no more than kLinesMarkedAlone, each is a line.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t changedLines = 0;
  for (std::size_t i = 0; i < lines.count(); ++i) {
    if (!lines.changed(i)) continue;
    ++changedLines;
    if (!runs.empty() && runs.back().second == i) {
      runs.back().second = i + 1;
    } else {
      runs.emplace_back(i, i + 1);
    }
  }
  EditList edits(source, 0, source.size() + 1);
  // Past that many changed lines, each run of consecutive changed lines is
  // one change: an editor's reply then holds about the formatted text
  // once, not an object for each line.
  for (const auto& [first, end] : runs) {
    if (changedLines <= kLinesMarkedAlone) {
      for (std::size_t i = first; i < end; ++i) {
        // Lines at the end that nothing was written for, line ends
        // dropped, go in one edit, as blankEdits makes it.
        if (lines.now(i).empty() && lines.boundary(i).text == formatted.size()) {
          edits.replace(source.substr(lines.boundary(i).source), formatted.substr(formatted.size()));
          break;
        }
        addLineEdits(edits, lines.old(i), lines.now(i));
      }
    } else {
      const LineMark from = lines.boundary(first);
      const LineMark to = lines.boundary(end);
      edits.replace(source.substr(from.source, to.source - from.source),
                    formatted.substr(from.text, to.text - from.text));
    }
  }
  std::vector<Change> changes;
  for (const Edit& edit : edits.take()) {
    const auto from = static_cast<std::size_t>(edit.text.data() - formatted.data());
    changes.push_back({edit.begin, edit.end, from, from + edit.text.size()});
  }
  return changes;
}

}  // namespace vbfmt
