// Letter case given back from a committed version of a file.
#include "history/casing.h"

#include <git2.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text.h"
#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"

namespace history {
namespace {

// ---- Lines and their folded text -------------------------------------------

std::vector<SourceLine> linesOf(std::string_view text) {
  std::vector<SourceLine> lines;
  const LineBreaks breaks = lineBreaksOf(text);
  for (std::string_view rest = text; !rest.empty();) lines.push_back(takeLine(rest, breaks));
  return lines;
}

std::string folded(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = toLower(c);
  return lower;
}

// The lines' texts without blanks at either end, in lower case, each with
// an LF: what the line diff compares.
std::string foldedLines(const std::vector<SourceLine>& lines) {
  std::string text;
  for (const SourceLine& line : lines) {
    const std::size_t at = text.size();
    text.append(line.content).push_back('\n');
    for (std::size_t i = at; i + 1 < text.size(); ++i) text[i] = toLower(text[i]);
  }
  return text;
}

// ---- Matching lines ---------------------------------------------------------

// Which lines of each side the diff found no partner for.
struct Unmatched {
  std::vector<bool> committed;
  std::vector<bool> working;
};

int markLine(const git_diff_delta* /*delta*/, const git_diff_hunk* /*hunk*/, const git_diff_line* line,
             void* payload) {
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
  // libgit2 counts its users: this one may be the first.
  struct Library {
    Library() { git_libgit2_init(); }
    ~Library() { git_libgit2_shutdown(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
  } library;
  const std::string old = foldedLines(committed);
  const std::string now = foldedLines(working);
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
  std::unordered_map<std::string, std::vector<std::size_t>> movedOut;
  for (std::size_t c = committed.size(); c-- > 0;) {
    if (unmatched.committed[c]) movedOut[folded(committed[c].content)].push_back(c);
  }
  if (movedOut.empty()) return pairs;
  for (std::size_t w = 0; w < working.size(); ++w) {
    if (!unmatched.working[w]) continue;
    const auto found = movedOut.find(folded(working[w].content));
    if (found == movedOut.end() || found->second.empty()) continue;
    pairs.emplace_back(found->second.back(), w);
    found->second.pop_back();
  }
  return pairs;
}

// ---- Where letters are code ---------------------------------------------------

// The string literals and comments of `text`, as offsets [first, second),
// in order.
std::vector<std::pair<std::size_t, std::size_t>> textSpansOf(std::string_view text) {
  std::vector<std::string_view> views;
  LogicalLine logical;
  logical.recordTextSpans(&views);
  std::vector<SourceLine> lines;
  const LineBreaks breaks = lineBreaksOf(text);
  for (std::string_view rest = text; !rest.empty();) {
    const SourceLine line = takeLine(rest, breaks);
    if (!line.content.empty()) takeLogicalLine(line, rest, breaks, logical, lines);
  }
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  spans.reserve(views.size());
  for (const std::string_view view : views) {
    const auto first = static_cast<std::size_t>(view.data() - text.data());
    spans.emplace_back(first, first + view.size());
  }
  return spans;
}

bool insideSpan(const std::vector<std::pair<std::size_t, std::size_t>>& spans, std::size_t at) {
  const auto after = std::upper_bound(spans.begin(), spans.end(), std::pair{at, static_cast<std::size_t>(-1)});
  return after != spans.begin() && at < std::prev(after)->second;
}

// True if the name around `at` in `line` holds a byte of 0x80 or above: a
// name in some code page's letters, which keeps its bytes.
bool inNameBeyondAscii(std::string_view line, std::size_t at) {
  std::size_t first = at;
  while (first > 0 && isWordByte(line[first - 1])) --first;
  std::size_t last = at;
  while (last < line.size() && isWordByte(line[last])) ++last;
  return std::any_of(line.begin() + static_cast<std::ptrdiff_t>(first),
                     line.begin() + static_cast<std::ptrdiff_t>(last),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// True if `a` and `b` differ at most in the case of ASCII letters.
bool equalFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return toLower(x) == toLower(y); });
}

}  // namespace

std::string restoreCase(std::string_view working, std::string_view committed, std::size_t& linesRestored) {
  linesRestored = 0;
  std::string restored(working);
  if (working == committed) return restored;
  const std::vector<SourceLine> committedLines = linesOf(committed);
  const std::vector<SourceLine> workingLines = linesOf(working);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  bool spansFound = false;
  for (const auto& [c, w] : matchedLines(committedLines, workingLines)) {
    const std::string_view from = committedLines[c].content;
    const std::string_view line = workingLines[w].content;
    if (line == from || !equalFolded(line, from)) continue;
    if (!std::exchange(spansFound, true)) spans = textSpansOf(working);
    const auto offset = static_cast<std::size_t>(line.data() - working.data());
    bool changed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == from[i] || insideSpan(spans, offset + i) || inNameBeyondAscii(line, i)) continue;
      restored[offset + i] = from[i];
      changed = true;
    }
    linesRestored += changed ? 1 : 0;
  }
  return restored;
}

bool differsOnlyInCaseFrom(std::string_view before, std::string_view after, std::string_view committed) {
  if (before.size() != after.size()) return false;
  if (before == after) return true;
  const std::vector<std::pair<std::size_t, std::size_t>> spans = textSpansOf(before);
  std::unordered_map<std::string, std::vector<std::string_view>> committedByFolded;
  for (const SourceLine& line : linesOf(committed)) committedByFolded[folded(line.content)].push_back(line.content);
  const LineBreaks breaks = lineBreaksOf(before);
  std::string_view rest = before;
  while (!rest.empty()) {
    const SourceLine line = takeLine(rest, breaks);
    const auto offset = static_cast<std::size_t>(line.text.data() - before.data());
    const std::size_t size = line.text.size() + line.end.size();
    const std::string_view was = before.substr(offset, size);
    const std::string_view now = after.substr(offset, size);
    if (was == now) continue;
    std::vector<std::size_t> changedAt;
    for (std::size_t i = 0; i < size; ++i) {
      if (was[i] == now[i]) continue;
      if (!isAsciiLetter(was[i]) || toLower(was[i]) != toLower(now[i]) || insideSpan(spans, offset + i)) return false;
      changedAt.push_back(i);
    }
    // Some committed line must have the letters the line now has.
    const auto contentAt = static_cast<std::size_t>(line.content.data() - line.text.data());
    const std::string_view content = now.substr(contentAt, line.content.size());
    const auto candidates = committedByFolded.find(folded(content));
    if (candidates == committedByFolded.end()) return false;
    const bool matches = std::any_of(candidates->second.begin(), candidates->second.end(), [&](std::string_view from) {
      return std::all_of(changedAt.begin(), changedAt.end(), [&](std::size_t i) {
        return i >= contentAt && i - contentAt < from.size() && from[i - contentAt] == now[i];
      });
    });
    if (!matches) return false;
  }
  return true;
}

}  // namespace history
