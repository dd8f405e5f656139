// Letter case given back from a committed version of a file.
#include "history/casing.h"

#include <git2.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text.h"
#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"

namespace vbfmt::history {

using common::countLeadingBlanks;
using common::equalsIgnoringCase;
using common::isAsciiLetter;
using common::isBlank;
using common::isWordByte;
using common::toLower;

namespace {

// ---- Lines, and their text with case folded -------------------------------------------

// Texts compared and hashed with letter case folded, without a folded
// copy. The hash reads eight bytes at a time with bit 5 of each set, which
// makes the two cases of a letter one byte (and some other pairs of bytes,
// which only costs a comparison).
bool equalFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         (a == b || std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return toLower(x) == toLower(y); }));
}

std::uint64_t foldedHash(std::string_view text) {
  constexpr std::uint64_t kCaseBits = 0x2020202020202020ULL;
  std::uint64_t hash = text.size() * 0x9E3779B97F4A7C15ULL;
  auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ (word | kCaseBits)) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 29;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    mix(word);
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    mix(word);
  }
  return hash;
}

// Texts numbered in the order they are first met, texts equal but for case
// sharing a number: open addressing in one array, as every line of a file
// goes through it.
class FoldedNumbers {
 public:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  // Room for `texts` texts. Precondition: no more are numbered.
  explicit FoldedNumbers(std::size_t texts) : slots_(std::bit_ceil(2 * texts + 2)) {}

  // The number of `text`: a new one if no text equal to it but for case
  // came before.
  std::uint32_t numberOf(std::string_view text) {
    Slot& slot = slotOf(text);
    if (slot.number == kNone) slot = {slot.hash, text, count_++};
    return slot.number;
  }

  // The number of `text`, or kNone.
  std::uint32_t find(std::string_view text) { return slotOf(text).number; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view text;
    std::uint32_t number = kNone;
  };

  // The slot of `text`, or the free one where it would go (its hash set).
  Slot& slotOf(std::string_view text) {
    const std::uint64_t hash = foldedHash(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.number == kNone) {
        slot.hash = hash;
        return slot;
      }
      if (slot.hash == hash && equalFolded(slot.text, text)) return slot;
    }
  }

  std::vector<Slot> slots_;
  std::uint32_t count_ = 0;
};

// The lines' texts without blanks at either end as numbers, one a line
// with its LF, the same number for texts equal but for case: what the line
// diff compares, short, so that it is cheap to hash and compare. Their
// numbers go to `numbers`.
std::string numberedLines(const std::vector<SourceLine>& lines, FoldedNumbers& table,
                          std::vector<std::uint32_t>& numbers) {
  std::string text;
  text.reserve(lines.size() * 6);
  numbers.clear();
  numbers.reserve(lines.size());
  char digits[12];
  for (const SourceLine& line : lines) {
    const std::uint32_t number = table.numberOf(line.content);
    numbers.push_back(number);
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number, 36);
    text.append(digits, end).push_back('\n');
  }
  return text;
}

// ---- Matching lines ---------------------------------------------------------

// Which lines of each side the diff found no partner for.
struct Unmatched {
  std::vector<bool> committed;
  std::vector<bool> working;
};

int markLine(const git_diff_delta* /*delta*/, const git_diff_hunk* /*hunk*/, const git_diff_line* line, void* payload) {
  auto& unmatched = *static_cast<Unmatched*>(payload);
  if (line->origin == GIT_DIFF_LINE_DELETION && line->old_lineno > 0) {
    unmatched.committed.at(static_cast<std::size_t>(line->old_lineno) - 1) = true;
  } else if (line->origin == GIT_DIFF_LINE_ADDITION && line->new_lineno > 0) {
    unmatched.working.at(static_cast<std::size_t>(line->new_lineno) - 1) = true;
  }
  return 0;
}

// Pairs of (committed line, working line) with the same folded text: the
// lines a line diff of the folded texts keeps, and then lines it takes
// out and puts in elsewhere, in order. Empty if the diff fails.
std::vector<std::pair<std::size_t, std::size_t>> matchedLines(const std::vector<SourceLine>& committed,
                                                              const std::vector<SourceLine>& working) {
  // Where only letter case changed, line for line, every line is its own
  // partner: what any diff finds, without one.
  if (committed.size() == working.size() &&
      std::equal(committed.begin(), committed.end(), working.begin(),
                 [](const SourceLine& c, const SourceLine& w) { return equalFolded(c.content, w.content); })) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs(committed.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {i, i};
    return pairs;
  }
  const GitLibrary library;  // this may be its first user
  FoldedNumbers table(committed.size() + working.size());
  std::vector<std::uint32_t> committedIds;
  std::vector<std::uint32_t> workingIds;
  const std::string old = numberedLines(committed, table, committedIds);
  const std::string now = numberedLines(working, table, workingIds);
  Unmatched unmatched{std::vector<bool>(committed.size()), std::vector<bool>(working.size())};
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  options.flags = GIT_DIFF_FORCE_TEXT;
  options.context_lines = 0;
  options.interhunk_lines = 0;
  if (git_diff_buffers(old.data(), old.size(), nullptr, now.data(), now.size(), nullptr, &options, nullptr, nullptr,
                       nullptr, markLine, &unmatched) != 0) {
    return {};
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t c = 0, w = 0;; ++c, ++w) {
    while (c < committed.size() && unmatched.committed[c]) ++c;
    while (w < working.size() && unmatched.working[w]) ++w;
    if (c == committed.size() || w == working.size()) break;
    pairs.emplace_back(c, w);
  }
  // Lines that moved: each line put in takes the first line of the same
  // folded text that was taken out.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> movedOut;
  for (std::size_t c = committed.size(); c-- > 0;) {
    if (unmatched.committed[c]) movedOut[committedIds[c]].push_back(c);
  }
  if (movedOut.empty()) return pairs;
  for (std::size_t w = 0; w < working.size(); ++w) {
    if (!unmatched.working[w]) continue;
    const auto found = movedOut.find(workingIds[w]);
    if (found == movedOut.end() || found->second.empty()) continue;
    pairs.emplace_back(found->second.back(), w);
    found->second.pop_back();
  }
  return pairs;
}

// ---- Where letters are code ---------------------------------------------------

using Span = std::pair<std::size_t, std::size_t>;

// Where `Rem` starts a comment in the code of `line` (its content) that
// the scanner leaves out: a Rem statement after Then or Else, which the
// scanner reads as code, `after` being the offset past the last span
// already found in the line. npos if none. Letters read as a comment keep
// their case: the safe side to err on.
std::size_t remAfterThenOrElse(std::string_view line, std::size_t after) {
  for (std::size_t at = after; at + 3 <= line.size(); ++at) {
    const bool wordStart = at == 0 || isBlank(line[at - 1]);
    const bool wordEnd = at + 3 == line.size() || isBlank(line[at + 3]);
    if (wordStart && wordEnd && equalsIgnoringCase(line.substr(at, 3), "rem")) return at;
  }
  return std::string_view::npos;
}

// The string literals and comments of the statement lines from the one
// that holds `lines[at]` on, to the end of that statement line, where
// `lines` are the lines of `text` broken as `breaks` says, as offsets
// [first, second) into `text`, in order; and the lines they cover,
// [from, to). Reading starts at the nearest line before `at` that no line
// continues, as no statement can start earlier.
struct TextSpans {
  std::vector<Span> spans;
  std::size_t from = 0;
  std::size_t to = 0;
};

TextSpans textSpansAround(std::string_view text, const std::vector<SourceLine>& lines, std::size_t at,
                          LineBreaks breaks) {
  TextSpans found;
  std::size_t first = at;
  while (first > 0 && endsInContinuation(lines[first - 1].content)) --first;
  std::vector<std::string_view> views;
  LogicalLine logical;
  logical.recordTextSpans(&views);
  std::vector<SourceLine> physical;
  std::size_t next = first;
  while (next <= at) {
    const SourceLine& line = lines[next];
    std::string_view rest =
        text.substr(static_cast<std::size_t>(line.text.data() - text.data()) + line.text.size() + line.end.size());
    if (line.content.empty()) {
      ++next;
      continue;
    }
    takeLogicalLine(line, rest, breaks, logical, physical);
    next += physical.size();
  }
  auto offsetOf = [&text](const char* at) { return static_cast<std::size_t>(at - text.data()); };
  for (const std::string_view view : views)
    found.spans.emplace_back(offsetOf(view.data()), offsetOf(view.data()) + view.size());
  // Comments that start with Rem after Then or Else, and the lines a
  // continuation mark carries them on to.
  bool remContinues = false;
  for (std::size_t i = first; i < next; ++i) {
    const std::string_view line = lines[i].content;
    const std::size_t start = offsetOf(line.data());
    if (remContinues) {
      found.spans.emplace_back(start, start + line.size());
      remContinues = endsInContinuation(line);
      continue;
    }
    std::size_t after = 0;
    for (const Span& span : found.spans) {
      if (span.first >= start && span.first < start + line.size()) after = std::max(after, span.second - start);
    }
    const std::size_t rem = remAfterThenOrElse(line, after);
    if (rem == std::string_view::npos) continue;
    found.spans.emplace_back(start + rem + 3, start + line.size());
    remContinues = endsInContinuation(line);
  }
  std::sort(found.spans.begin(), found.spans.end());
  found.from = first;
  found.to = next;
  return found;
}

// The spans of the statement line that holds `lines[at]`, read again only
// when `at` lies past those read last: lines are asked for in order, and a
// statement line continued over thousands of lines is read once.
const std::vector<Span>& spansFor(TextSpans& last, std::string_view text, const std::vector<SourceLine>& lines,
                                  std::size_t at, LineBreaks breaks) {
  if (at < last.from || at >= last.to) last = textSpansAround(text, lines, at, breaks);
  return last.spans;
}

bool insideSpan(const std::vector<Span>& spans, std::size_t at) {
  const auto after = std::upper_bound(spans.begin(), spans.end(), std::pair{at, static_cast<std::size_t>(-1)});
  return after != spans.begin() && at < std::prev(after)->second;
}

// The end of the run of name bytes in `line` that holds `at`, and whether
// the run holds a byte of 0x80 or above: a name in some code page's
// letters, which keeps its bytes.
std::pair<std::size_t, bool> nameAround(std::string_view line, std::size_t at) {
  std::size_t first = at;
  while (first > 0 && isWordByte(line[first - 1])) --first;
  std::size_t last = at;
  while (last < line.size() && isWordByte(line[last])) ++last;
  const bool beyondAscii =
      std::any_of(line.begin() + static_cast<std::ptrdiff_t>(first), line.begin() + static_cast<std::ptrdiff_t>(last),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return {std::max(last, at + 1), beyondAscii};
}

}  // namespace

GitLibrary::GitLibrary() { git_libgit2_init(); }

GitLibrary::~GitLibrary() { git_libgit2_shutdown(); }

TextLines::TextLines(std::string_view all) : TextLines(all, lineBreaksOf(all)) {}

TextLines::TextLines(std::string_view all, LineBreaks allBreaks) : text(all), breaks(allBreaks) {
  for (std::string_view rest = all; !rest.empty();) lines.push_back(takeLine(rest, breaks));
  // A byte order mark is no part of the first line's text: a file that
  // gained or lost one still matches its committed lines.
  if (!lines.empty()) {
    std::string_view& first = lines.front().content;
    first.remove_prefix(byteOrderMarkSize(first));
    first.remove_prefix(countLeadingBlanks(first));
  }
}

std::string restoreCase(const TextLines& working, const TextLines& committed, std::size_t& linesRestored) {
  linesRestored = 0;
  std::string restored(working.text);
  if (working.text == committed.text) return restored;
  std::vector<std::pair<std::size_t, std::size_t>> pairs = matchedLines(committed.lines, working.lines);
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  TextSpans last;
  for (const auto& [c, w] : pairs) {
    const std::string_view from = committed.lines[c].content;
    const std::string_view line = working.lines[w].content;
    if (line == from || !equalFolded(line, from)) continue;
    const std::vector<Span>& spans = spansFor(last, working.text, working.lines, w, working.breaks);
    const auto offset = static_cast<std::size_t>(line.data() - working.text.data());
    bool changed = false;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == from[i]) {
        ++i;
        continue;
      }
      // The name (or other run of bytes) that differs, whole.
      const auto [end, beyondAscii] = nameAround(line, i);
      for (; i < end; ++i) {
        if (beyondAscii || line[i] == from[i] || insideSpan(spans, offset + i)) continue;
        restored[offset + i] = from[i];
        changed = true;
      }
    }
    linesRestored += changed ? 1 : 0;
  }
  return restored;
}

bool differsOnlyInCaseFrom(const TextLines& beforeLines, std::string_view after, const TextLines& committed) {
  const std::string_view before = beforeLines.text;
  if (before.size() != after.size()) return false;
  if (before == after) return true;
  const std::vector<SourceLine>& lines = beforeLines.lines;
  const LineBreaks breaks = beforeLines.breaks;
  // The lines that differ, each with the offsets (in the line) of the
  // letters that changed case outside strings and comments.
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> changed;
  TextSpans last;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const SourceLine& line = lines[at];
    const auto offset = static_cast<std::size_t>(line.text.data() - before.data());
    const std::size_t size = line.text.size() + line.end.size();
    const std::string_view was = before.substr(offset, size);
    const std::string_view now = after.substr(offset, size);
    if (was == now) continue;
    const std::vector<Span>& spans = spansFor(last, before, lines, at, breaks);
    std::vector<std::size_t> changedAt;
    for (std::size_t i = 0; i < size; ++i) {
      if (was[i] == now[i]) continue;
      if (!isAsciiLetter(was[i]) || toLower(was[i]) != toLower(now[i]) || insideSpan(spans, offset + i)) return false;
      changedAt.push_back(i);
    }
    changed.emplace_back(at, std::move(changedAt));
  }
  // Each line that differs must have the letters some committed line has.
  FoldedNumbers table(changed.size());
  std::vector<std::string_view> contents;
  for (const auto& [at, changedAt] : changed) {
    const SourceLine& line = lines[at];
    const std::string_view content =
        after.substr(static_cast<std::size_t>(line.content.data() - before.data()), line.content.size());
    contents.push_back(content);
    table.numberOf(content);
  }
  std::vector<std::vector<std::string_view>> candidates(changed.size());
  for (const SourceLine& line : committed.lines) {
    const std::uint32_t number = table.find(line.content);
    if (number != FoldedNumbers::kNone) candidates[number].push_back(line.content);
  }
  for (std::size_t k = 0; k < changed.size(); ++k) {
    const SourceLine& line = lines[changed[k].first];
    const std::vector<std::size_t>& changedAt = changed[k].second;
    const auto contentAt = static_cast<std::size_t>(line.content.data() - line.text.data());
    const std::string_view now = after.substr(static_cast<std::size_t>(line.text.data() - before.data()));
    const std::vector<std::string_view>& from = candidates[table.find(contents[k])];
    const bool matches = std::any_of(from.begin(), from.end(), [&](std::string_view candidate) {
      return std::all_of(changedAt.begin(), changedAt.end(), [&](std::size_t i) {
        return i >= contentAt && i - contentAt < candidate.size() && candidate[i - contentAt] == now[i];
      });
    });
    if (!matches) return false;
  }
  return true;
}

}  // namespace vbfmt::history
