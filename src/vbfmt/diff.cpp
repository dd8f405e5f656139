// Unified diffs of what formatting changes.
#include "vbfmt/diff.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/text.h"
#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"

namespace vbfmt {

using common::countLeadingBlanks;
using common::withoutTrailingBlanks;

namespace {

constexpr std::size_t kContext = 3;

// " → " in UTF-8.
constexpr std::string_view kArrow = " \xE2\x86\x92 ";

// The lines of `text`, each with its LF; a last line may lack one.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::size_t size = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

void appendLine(std::string& out, char mark, std::string_view line) {
  out.push_back(mark);
  out.append(line);
  if (!line.ends_with('\n')) out.append("\n\\ No newline at end of file\n");
}

// `path` as a diff header names it: as it is, or in double quotes with C
// escapes, as git and GNU diff write a name that holds a quote, a
// backslash or a control byte (a tab or a line end would end the name).
// Bytes of 0x80 and above stay as they are.
std::string headerName(std::string_view path) {
  const auto needsEscape = [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  };
  if (std::none_of(path.begin(), path.end(), needsEscape)) return std::string(path);
  std::string quoted = "\"";
  for (const char c : path) {
    if (!needsEscape(c)) {
      quoted.push_back(c);
      continue;
    }
    quoted.push_back('\\');
    constexpr std::string_view kNamedControls = "\a\b\t\n\v\f\r";
    constexpr std::string_view kTheirLetters = "abtnvfr";
    const std::size_t named = kNamedControls.find(c);
    if (named != std::string_view::npos) {
      quoted.push_back(kTheirLetters[named]);
    } else if (c == '"' || c == '\\') {
      quoted.push_back(c);
    } else {  // in octal, three digits
      const auto byte = static_cast<unsigned char>(c);
      for (const unsigned shift : {6U, 3U, 0U}) quoted.push_back(static_cast<char>('0' + ((byte >> shift) & 7U)));
    }
  }
  quoted.push_back('"');
  return quoted;
}

// What a reader of a hunk cannot see in its - and + lines.
class HunkNote {
 public:
  // Notes how the lines of `before` became those of `after` at the same
  // places, each text's lines broken as the text they come from says: a
  // line of diff is a line of a file, or in a file of lone CRs all of it.
  void add(std::string_view before, LineBreaks beforeBreaks, std::string_view after, LineBreaks afterBreaks) {
    while (!before.empty() && !after.empty()) {
      const SourceLine old = takeLine(before, beforeBreaks);
      const SourceLine now = takeLine(after, afterBreaks);
      addLine(old.text, old.end, now.text, now.end);
    }
  }

  // " trailing blanks, line ends CR LF → LF", or "" if there is nothing to
  // note.
  std::string text() const {
    std::string out;
    if (trailingBlanks_) out += " trailing blanks";
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      out += i > 0 ? ", " : trailingBlanks_ ? ", line ends " : " line ends ";
      out.append(displayNameOf(ends_[i].first)).append(kArrow).append(displayNameOf(ends_[i].second));
    }
    return out;
  }

 private:
  // Notes how the line `before` became `after`: each a line's text and its
  // line end, which may be empty.
  void addLine(std::string_view before, std::string_view beforeEnd, std::string_view after, std::string_view afterEnd) {
    // Blanks on a blank line count as trailing ones: indentation is what
    // stands before text.
    const std::string_view beforeBody = before.substr(countLeadingBlanks(before));
    const std::string_view afterBody = after.substr(countLeadingBlanks(after));
    const bool blankLines = beforeBody.empty() && afterBody.empty();
    if ((blankLines ? before != after : beforeBody != afterBody) &&
        withoutTrailingBlanks(beforeBody) == withoutTrailingBlanks(afterBody)) {
      trailingBlanks_ = true;
    }
    // A line end added or removed at the end shows as "\ No newline".
    if (beforeEnd.empty() || afterEnd.empty() || beforeEnd == afterEnd) return;
    const std::pair<LineEnd, LineEnd> change{kindOf(beforeEnd), kindOf(afterEnd)};
    if (std::find(ends_.begin(), ends_.end(), change) == ends_.end()) ends_.push_back(change);
  }

  bool trailingBlanks_ = false;
  std::vector<std::pair<LineEnd, LineEnd>> ends_;
};

// "start,count" of a hunk as diff writes it: a count of one is left out.
std::string range(std::size_t start, std::size_t count) {
  std::string text = std::to_string(count == 0 ? start : start + 1);
  if (count != 1) text += "," + std::to_string(count);
  return text;
}

}  // namespace

std::string unifiedDiff(std::string_view path, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const std::vector<std::string_view> old = linesOf(before);
  const std::vector<std::string_view> now = linesOf(after);
  std::string out;
  // A tab ends each name, as diff -u writes it, so that patch reads a name
  // that holds blanks whole; no time stamp follows.
  const std::string name = headerName(path);
  out.append("--- ").append(name).append("\t\n+++ ").append(name).append("\t\n");
  const LineBreaks beforeBreaks = lineBreaksOf(before);
  const LineBreaks afterBreaks = lineBreaksOf(after);
  if (old.size() != now.size()) {
    HunkNote note;
    note.add(before, beforeBreaks, after, afterBreaks);
    out.append("@@ -" + range(0, old.size()) + " +" + range(0, now.size()) + " @@" + note.text() + "\n");
    for (std::string_view line : old) appendLine(out, '-', line);
    for (std::string_view line : now) appendLine(out, '+', line);
    return out;
  }
  const std::size_t count = old.size();
  std::size_t i = 0;
  while (i < count) {
    if (old[i] == now[i]) {
      ++i;
      continue;
    }
    // A hunk runs from a change to the last change that no more than
    // twice the context of unchanged lines part from the one before, with
    // the context around it.
    const std::size_t first = i;
    std::size_t last = i;
    for (std::size_t j = i + 1; j < count && j <= last + 2 * kContext + 1; ++j) {
      if (old[j] != now[j]) last = j;
    }
    const std::size_t start = first - std::min(first, kContext);
    const std::size_t end = std::min(count, last + 1 + kContext);
    HunkNote note;
    for (std::size_t k = first; k <= last; ++k) {
      if (old[k] != now[k]) note.add(old[k], beforeBreaks, now[k], afterBreaks);
    }
    out.append("@@ -" + range(start, end - start) + " +" + range(start, end - start) + " @@" + note.text() + "\n");
    std::size_t line = start;
    while (line < end) {
      if (old[line] == now[line]) {
        appendLine(out, ' ', old[line++]);
        continue;
      }
      std::size_t changed = line;
      while (changed < end && old[changed] != now[changed]) ++changed;
      for (std::size_t k = line; k < changed; ++k) appendLine(out, '-', old[k]);
      for (std::size_t k = line; k < changed; ++k) appendLine(out, '+', now[k]);
      line = changed;
    }
    i = end;
  }
  return out;
}

}  // namespace vbfmt
