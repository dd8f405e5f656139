// Fuzz target: formatCode on arbitrary bytes. Checks that it gives what
// the plain line-by-line algorithm gives, that no byte of code is lost,
// added or reordered, that every output line is indented in whole units
// before non-blank text, that formatting settles, and that reading and
// writing CR LF line ends gives what converting the text before and after
// would.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "vbindent/format.h"

namespace {

using common::trim;

constexpr std::string_view kUnit = "    ";

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "formatCode: %s\n", what);
    std::abort();
  }
}

std::string withoutBlanksAndLineFeeds(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') kept.push_back(c);
  }
  return kept;
}

// The lines of formatted code, which starts with an LF unless it is empty.
std::vector<std::string_view> linesOf(std::string_view formatted) {
  std::vector<std::string_view> lines;
  if (formatted.empty()) return lines;
  check(formatted.front() == '\n', "output does not start with an LF");
  formatted.remove_prefix(1);
  for (;;) {
    const std::size_t lf = formatted.find('\n');
    lines.push_back(formatted.substr(0, lf));
    if (lf == std::string_view::npos) break;
    formatted.remove_prefix(lf + 1);
  }
  return lines;
}

void checkIndentation(std::string_view line) {
  check(!line.empty(), "an empty line");
  std::size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  check(spaces < line.size(), "a blank line");
  const std::string_view text = line.substr(spaces);
  if (spaces % kUnit.size() == 1 && text.front() == '\'') return;  // a comment: one space more
  check(spaces % kUnit.size() == 0, "indentation not a whole number of units");
  check(text.front() != '\t', "text starts with a tab");
}

std::string formatted(std::string code) {
  vbindent::formatCode(code, kUnit);
  return code;
}

std::vector<std::string_view> textsOf(const std::vector<std::string_view>& lines) {
  std::vector<std::string_view> texts;
  texts.reserve(lines.size());
  for (std::string_view line : lines) texts.push_back(line.substr(line.find_first_not_of(' ')));
  return texts;
}

// formatCode the plain way: the text cut into lines, each line normalised
// and marked on its own, and the marks turned into indentation.
std::string formattedLineByLine(const std::string& code) {
  std::string result;
  std::string text;
  int level = 0;
  bool continuation = false;
  vbindent::splitToLines(code, [&](std::string_view line) {
    const int mark = vbindent::formatAndMarkLine(line, text);
    int indent = level;
    if ((mark & vbindent::kKindMask) == vbindent::kClosesBlock) indent = --level;
    if ((mark & vbindent::kKindMask) == vbindent::kMiddleOfBlock) indent = level - 1;
    if ((mark & vbindent::kKindMask) == vbindent::kOpensBlock) ++level;
    if (continuation) {
      ++indent;
    } else if (indent < 0) {
      indent = 0;
    }
    continuation = (mark & vbindent::kContinued) != 0;
    if (level < 0) level = 0;
    if (trim(text).empty()) return;
    result += '\n';
    for (int i = 0; i < indent; ++i) result += kUnit;
    result += text;
  });
  return result;
}

// `text` as a reader of Windows files sees it: each CR right before an LF
// dropped.
std::string withoutCrBeforeLf(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lf.push_back(text[i]);
  }
  return lf;
}

std::string withCrLf(std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string once = formatted(input);
  check(once == formattedLineByLine(input), "differs from formatting line by line");
  check(withoutBlanksAndLineFeeds(once) == withoutBlanksAndLineFeeds(input), "code bytes lost, added or moved");
  const auto lines = linesOf(once);
  for (std::string_view line : lines) checkIndentation(line);

  const std::string twice = formatted(once);
  const std::string thrice = formatted(twice);
  check(textsOf(linesOf(thrice)) == textsOf(linesOf(twice)), "a third pass changed a line's text");

  std::string windows = input;
  vbindent::formatCode(windows, kUnit, {.dropCrBeforeLf = true, .separator = "\r\n"});
  check(windows == withCrLf(formatted(withoutCrBeforeLf(input))), "CR LF line ends handled otherwise than converted");
  return 0;
}
