// The names and bytes vbfmt gives meaning to.
#include "file_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/platform.h"
#include "common/text.h"
#include "files.h"
#include "vbfmt/scan.h"

namespace vbfmt {

using common::countLeadingBlanks;
using common::equalsIgnoringCase;
using common::isAsciiDigit;
using common::isAsciiLetter;
using common::isPathSeparator;

std::string_view lastPart(std::string_view path) {
  const auto separator = std::find_if(path.rbegin(), path.rend(), isPathSeparator);
  return path.substr(static_cast<std::size_t>(path.rend() - separator));
}

namespace {

// True if the last part of `path` has one of `extensions` (each with its
// dot, in lower case) but for the case of A-Z; a hidden name's leading dot
// starts no extension.
template <std::size_t N>
bool hasExtensionAmong(std::string_view path, const std::array<std::string_view, N>& extensions) {
  const std::string_view name = lastPart(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view known) { return equalsIgnoringCase(extension, known); });
}

}  // namespace

bool isSourceFileName(std::string_view path) {
  constexpr std::array<std::string_view, 7> kExtensions = {".bas", ".cls", ".frm", ".ctl", ".dsr", ".dob", ".pag"};
  return hasExtensionAmong(path, kExtensions);
}

bool isOfficeDocumentName(std::string_view path) {
  constexpr std::array<std::string_view, 23> kExtensions = {
      ".xlsm", ".xlam", ".xlsb", ".xltm", ".xlsx", ".xltx", ".xls",  ".xla",  ".xlt", ".docm", ".dotm", ".docx",
      ".dotx", ".doc",  ".dot",  ".pptm", ".potm", ".ppsm", ".ppam", ".pptx", ".ppt", ".pot",  ".pps"};
  return hasExtensionAmong(path, kExtensions);
}

std::vector<std::string> pathsOfOperands(
    const std::vector<std::string>& operands, const std::vector<std::string>& excludes,
    const std::function<void(const std::string& folder, std::vector<std::string>& found)>& walk) {
  std::vector<std::string> found;
  for (const std::string& operand : operands) {
    if (operand != "-" && isExcluded(operand, excludes)) continue;
    if (operand != "-" && isFolder(operand)) {
      const std::size_t first = found.size();
      walk(operand, found);
      std::sort(found.begin() + static_cast<std::ptrdiff_t>(first), found.end());
    } else {
      // A file that cannot be read says so when it is read.
      found.push_back(operand);
    }
  }
  return found;
}

std::string_view temporaryFor(std::string_view name) {
  if (!name.starts_with('.') || name.size() < 2 + kTemporaryMark.size() + kTemporaryRandom) return {};
  const std::string_view tail = name.substr(name.size() - kTemporaryRandom - kTemporaryMark.size());
  const bool random = std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(kTemporaryMark.size()), tail.end(),
                                  [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
  if (!tail.starts_with(kTemporaryMark) || !random) return {};
  return name.substr(1, name.size() - 1 - tail.size());
}

bool isFormattedStartOf(std::string_view temporary, std::string_view source) {
  const LineBreaks temporaryBreaks = lineBreaksOf(temporary);
  const LineBreaks sourceBreaks = lineBreaksOf(source);
  while (!temporary.empty()) {
    if (source.empty()) return false;
    const SourceLine line = takeLine(temporary, temporaryBreaks);
    const SourceLine original = takeLine(source, sourceBreaks);
    if (!line.end.empty()) {
      if (line.content != original.content) return false;
      continue;
    }
    // The last line, perhaps cut short, even between the CR and LF of its
    // line end: after its blanks, the start of the line with its blanks at
    // the end, which trimming may drop.
    std::string_view cut = line.text.substr(countLeadingBlanks(line.text));
    if (cut.ends_with('\r')) cut.remove_suffix(1);
    return original.text.substr(countLeadingBlanks(original.text)).starts_with(cut);
  }
  return true;
}

}  // namespace vbfmt
