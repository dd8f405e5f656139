// What formatting changed, as small edits of the source.
#include "vbfmt/edits.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

namespace vbfmt {

using common::commonPrefix;
using common::commonSuffix;
using common::countLeadingBlanks;
using common::isBlank;

namespace {

bool isBlankOrLineEnd(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

// The size of `text`, a line after its leading blanks, without the blanks
// and line end bytes it ends with.
std::size_t contentSize(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isBlankOrLineEnd(text[n - 1])) --n;
  return n;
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

std::size_t offsetIn(std::string_view whole, std::string_view part) {
  return static_cast<std::size_t>(part.data() - whole.data());
}

// The edit that replaces `old`, a part of `source`, by `now`, a part of
// the formatted text, less what both start and end with; nothing if they
// are the same. A line end is replaced whole or not at all.
std::optional<Edit> smallestEdit(std::string_view source, std::string_view old, std::string_view now) {
  std::size_t prefix = commonPrefix(old, now);
  std::size_t suffix = commonSuffix(old.substr(prefix), now.substr(prefix));
  const std::size_t begin = offsetIn(source, old) + prefix;
  const std::size_t end = offsetIn(source, old) + old.size() - suffix;
  if (begin == end && prefix + suffix == now.size()) return std::nullopt;
  if (splitsLineEnd(source, begin) && prefix > 0) --prefix;
  if (splitsLineEnd(source, end) && suffix > 0) --suffix;
  old = old.substr(prefix, old.size() - prefix - suffix);
  now = now.substr(prefix, now.size() - prefix - suffix);
  return Edit{offsetIn(source, old), offsetIn(source, old) + old.size(), now};
}

// Collects the edits, each as small as it can be until there are too many
// (see changesOf); then joins each to the one before it where less than
// kJoinedGap bytes lie between them.
class EditList {
 public:
  explicit EditList(std::string_view source)
      : source_(source), limit_(source.size() / kJoinedGap + kAlwaysSmallEdits) {}

  // Replaces `old`, a part of the source, by `now`, a part of the formatted
  // text, leaving out what both start and end with.
  void replace(std::string_view old, std::string_view now) {
    if (const std::optional<Edit> edit = smallestEdit(source_, old, now)) add(*edit);
  }

  std::vector<Edit> take() { return std::move(edits_); }

 private:
  void add(const Edit& edit) {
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

  std::string_view source_;
  std::size_t limit_;  // edits kept small, at most
  bool joining_ = false;
  std::vector<Edit> edits_;
};

}  // namespace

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
  EditList edits(source);
  // Past that many changed lines, each run of consecutive changed lines is
  // one change: an editor's reply then holds about the formatted text
  // once, not an object for each line.
  for (const auto& [first, end] : runs) {
    if (changedLines <= kLinesMarkedAlone) {
      for (std::size_t i = first; i < end; ++i) {
        // Lines at the end that nothing was written for, line ends
        // dropped, go in one edit.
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

namespace {

// True if an editor starts a line at offset `at` of `text`: at its start,
// after an LF, or after a CR alone.
bool startsEditorLine(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return before == '\n' || (before == '\r' && (at == text.size() || text[at] != '\n'));
}

// Where in the formatted text the line that starts at `at` of the source,
// inside `change`, starts. Formatting keeps each line an editor counts a
// line of its own, in order, so it is the formatted text's line start
// after as many line starts as the source has from the change's beginning
// to `at`. A line start the change begins at may fall in the formatted
// text after a line end it completes (a lone CR given its LF), so both are
// counted from the change's first byte on. Lines dropped at the end of the
// text have none: they start where the change ends.
std::size_t lineStartInChange(std::string_view source, std::string_view formatted, const Change& change,
                              std::size_t at) {
  std::size_t lines = 0;
  for (std::size_t i = change.begin; i <= at; ++i) lines += startsEditorLine(source, i) ? 1 : 0;
  // A change that begins inside a source line begins inside that line in
  // the formatted text too, even where the blanks before it went and left
  // it at the formatted line's start (the line end of a blank line).
  const std::size_t first = change.from + (startsEditorLine(source, change.begin) ? 0 : 1);
  for (std::size_t i = first; i <= change.to; ++i) {
    if (startsEditorLine(formatted, i) && --lines == 0) return i;
  }
  return change.to;
}

// Where in the formatted text the line that starts at `at` of the source
// starts; past the end for `at` past the end.
std::size_t formattedLineStart(std::string_view source, std::string_view formatted, std::span<const Change> changes,
                               std::size_t at) {
  if (at > source.size()) return formatted.size() + 1;
  std::size_t mapped = at;  // through the text the changes before `at` leave as it was
  for (const Change& change : changes) {
    if (change.begin >= at) break;
    // A change that ends where the line starts may have written the
    // line's leading blanks too.
    if (change.end >= at) return lineStartInChange(source, formatted, change, at);
    mapped = change.to + (at - change.end);
  }
  // A change at `at` may first end the line before it (a lone CR given
  // its LF): the line starts after that.
  while (mapped < formatted.size() && !startsEditorLine(formatted, mapped)) ++mapped;
  return mapped;
}

// True if `a` and `b` hold the same bytes but for blanks and line ends.
bool sameButBlanks(std::string_view a, std::string_view b) {
  auto i = a.begin();
  auto j = b.begin();
  for (;;) {
    while (i != a.end() && isBlankOrLineEnd(*i)) ++i;
    while (j != b.end() && isBlankOrLineEnd(*j)) ++j;
    if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
    if (*i++ != *j++) return false;
  }
}

}  // namespace

std::optional<std::vector<Change>> changesWithin(std::string_view source, std::string_view formatted,
                                                 std::span<const Change> changes, std::size_t from, std::size_t to) {
  // The range's lines in both texts: each change is cut to them in both.
  // A change that reaches past them, a run of changed lines, is cut where
  // the lines start, not kept whole nor left out: its edits stay on the
  // lines asked for, and those lines are still formatted. A line starts
  // after an LF or a lone CR, so a cut never falls between a CR and its
  // LF. A change at a line start may first end the line before (a CR given
  // its LF): that part is the line before's.
  const std::size_t textFrom = formattedLineStart(source, formatted, changes, from);
  const std::size_t textTo = formattedLineStart(source, formatted, changes, to);
  std::vector<Change> within;
  for (const Change& change : changes) {
    if (change.begin > to) break;
    const Change cut = {std::max(change.begin, from), std::min(change.end, to), std::max(change.from, textFrom),
                        std::min(change.to, textTo)};
    if (cut.begin > cut.end || cut.from > cut.to || (cut.begin == cut.end && cut.from == cut.to)) continue;
    if (cut == change) {
      within.push_back(change);
      continue;
    }
    const std::string_view old = source.substr(cut.begin, cut.end - cut.begin);
    const std::string_view now = formatted.substr(cut.from, cut.to - cut.from);
    if (!sameButBlanks(old, now)) return std::nullopt;
    if (const std::optional<Edit> edit = smallestEdit(source, old, now)) {
      const std::size_t at = offsetIn(formatted, edit->text);
      within.push_back({edit->begin, edit->end, at, at + edit->text.size()});
    }
  }
  return within;
}

}  // namespace vbfmt
