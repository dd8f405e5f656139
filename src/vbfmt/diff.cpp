// Unified diffs of what formatting changes.
#include "vbfmt/diff.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kContext = 3;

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
  if (old.size() != now.size()) {
    out.append("@@ -" + range(0, old.size()) + " +" + range(0, now.size()) + " @@\n");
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
    out.append("@@ -" + range(start, end - start) + " +" + range(start, end - start) + " @@\n");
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
