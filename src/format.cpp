// The formatter: line normalising and marking, and the indentation pass.
#include "format.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "text.h"

namespace {

// Block keywords. A line belongs to at most one list: no two lists share a
// first word.
constexpr std::array<std::string_view, 37> kBlockOpeners = {
    "if", "for", "with", "do", "select",  //
    "sub", "function", "property", "type",  //
    "static sub", "static function", "static property", "static type",  //
    "private sub", "friend sub", "public sub",  //
    "private function", "friend function", "public function",  //
    "private property", "friend property", "public property",  //
    "private type", "friend type", "public type",  //
    "private static sub", "friend static sub", "public static sub",  //
    "private static function", "friend static function", "public static function",  //
    "private static property", "friend static property", "public static property",  //
    "private static type", "friend static type", "public static type",
};

constexpr std::array<std::string_view, 9> kBlockClosers = {
    "end if", "next", "end with", "loop", "end select",
    "end sub", "end function", "end property", "end type",
};

constexpr std::array<std::string_view, 3> kBlockMiddles = {"else", "elseif", "case"};

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text.size() == lowerWord.size() &&
         std::equal(text.begin(), text.end(), lowerWord.begin(),
                    [](char a, char b) { return toLower(a) == b; });
}

// The kind of a normalised line, from its first words.
int blockKind(std::string_view text) {
  if (startWith(kBlockOpeners, text)) return checkForIfThen(text) ? kPlain : kOpensBlock;
  if (startWith(kBlockClosers, text)) return kClosesBlock;
  if (startWith(kBlockMiddles, text)) return kMiddleOfBlock;
  return kPlain;
}

// `line` up to its comment: the first apostrophe outside a string literal.
std::string_view codeBeforeComment(std::string_view line) {
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inString = !inString;
    if (line[i] == '\'' && !inString) return line.substr(0, i);
  }
  return line;
}

bool containsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  for (std::size_t i = 0; i + lowerWord.size() <= text.size(); ++i) {
    if (equalsIgnoringCase(text.substr(i, lowerWord.size()), lowerWord)) return true;
  }
  return false;
}

}  // namespace

bool startWith(std::span<const std::string_view> keywords, std::string_view line) {
  for (std::string_view keyword : keywords) {
    if (line.size() < keyword.size()) continue;
    if (line.size() > keyword.size() && line[keyword.size()] != ' ') continue;
    if (equalsIgnoringCase(line.substr(0, keyword.size()), keyword)) return true;
  }
  return false;
}

bool checkForIfThen(std::string_view line) {
  constexpr std::array<std::string_view, 1> kIf = {"if"};
  if (!startWith(kIf, line)) return false;
  const std::string_view code = codeBeforeComment(line);
  if (!containsIgnoringCase(code, "then")) return false;
  const std::string_view trimmed = trim(code);
  // "if" and "then" with a blank between them is the shortest block If.
  if (trimmed.size() <= 6) return false;
  return !equalsIgnoringCase(trimmed.substr(trimmed.size() - 4), "then");
}

int formatAndMarkLine(std::string_view line, std::string& text) {
  // Normalising never lengthens a line but for the space set before a
  // comment.
  text.resize(line.size() + 1);
  char* out = text.data();
  const char* p = line.data();
  const char* const end = p + line.size();
  // True after a kept blank, and before the first kept byte: a blank there
  // is dropped.
  bool afterBlank = true;
  // The scan ended inside a comment or an unclosed literal, where a final
  // underscore continues nothing.
  bool endedInText = false;
  while (p != end) {
    const char c = *p++;
    if (c == ' ' || c == '\t') {
      if (!afterBlank) *out++ = c;
      afterBlank = true;
      continue;
    }
    afterBlank = false;
    if (c == '"') {
      // A literal runs to the next double quote; a doubled quote inside one
      // closes it and opens the next.
      const auto* close = static_cast<const char*>(std::memchr(p, '"', end - p));
      const char* stop = close != nullptr ? close + 1 : end;
      *out++ = c;
      out = std::copy(p, stop, out);
      p = stop;
      endedInText = close == nullptr;
      continue;
    }
    if (c == '\'') {
      *out++ = ' ';
      *out++ = '\'';
      out = std::copy(p, end, out);
      p = end;
      endedInText = true;
      continue;
    }
    *out++ = c;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));

  int mark = blockKind(text);
  const std::size_t n = line.size();
  if (!endedInText && n >= 2 && line[n - 1] == '_' && line[n - 2] == ' ') mark |= kContinued;
  return mark;
}

namespace {

// Makes room for `extra` more bytes in `out`, which holds the formatting of
// the first `done` of `total` input bytes. std::string::reserve would at
// least double the capacity; a file that grows by a tenth when indented
// should not cost twice its size, so the new capacity is the size the
// output is heading for, and never less than a quarter more.
void makeRoom(std::string& out, std::size_t extra, std::size_t done, std::size_t total) {
  const std::size_t needed = out.size() + extra;
  if (needed <= out.capacity()) return;
  const std::size_t projected = done == 0 ? needed : out.size() / done * total + out.size() % done * total / done;
  std::string bigger;
  bigger.reserve(std::max({needed, out.capacity() + out.capacity() / 4, projected + projected / 16}));
  bigger.append(out);
  out.swap(bigger);
}

}  // namespace

void formatCode(std::string& code, std::string_view indentUnit) {
  if (code.empty()) return;
  std::string formatted;
  // Room for indentation that the input lacks; more is made when needed.
  formatted.reserve(code.size() + code.size() / 8 + 64);
  std::string text;         // the current line's normalised text
  std::string indentation;  // indentUnit, as many times as a line has needed
  int level = 0;
  bool continuation = false;
  splitToLines(code, [&](std::string_view line) {
    const int mark = formatAndMarkLine(line, text);
    int indent = level;
    switch (mark & kKindMask) {
      case kClosesBlock:
        indent = --level;
        break;
      case kMiddleOfBlock:
        indent = level - 1;
        break;
      case kOpensBlock:
        ++level;
        break;
      default:
        break;
    }
    // The line after a continued one stands one unit further in, which
    // also sets a closing line there level with the body it closes.
    if (continuation) {
      ++indent;
    } else {
      indent = std::max(indent, 0);
    }
    continuation = (mark & kContinued) != 0;
    level = std::max(level, 0);  // surplus closers do not nest below zero
    if (trim(text).empty()) return;

    const std::size_t width = static_cast<std::size_t>(indent) * indentUnit.size();
    while (indentation.size() < width) indentation.append(indentUnit);
    const auto done = static_cast<std::size_t>(line.data() - code.data());
    makeRoom(formatted, 1 + width + text.size(), done, code.size());
    formatted.push_back('\n');
    formatted.append(indentation, 0, width);
    formatted.append(text);
  });
  code.swap(formatted);
}
