// The report formatter's line normaliser and marker: the spacing of one line,
// and its block kind from the keyword lists.
#include "vbindent/mark.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vbindent {

using common::equalsIgnoringCase;
using common::toLower;
using common::trim;

namespace {

// ---- Block keywords -------------------------------------------------------
// A line belongs to at most one list: no two lists share a first word.

// One group of keywords a line.
// clang-format off
constexpr std::array<std::string_view, 37> kBlockOpeners = {
    "if", "for", "with", "do", "select",
    "sub", "function", "property", "type",
    "static sub", "static function", "static property", "static type",
    "private sub", "friend sub", "public sub",
    "private function", "friend function", "public function",
    "private property", "friend property", "public property",
    "private type", "friend type", "public type",
    "private static sub", "friend static sub", "public static sub",
    "private static function", "friend static function", "public static function",
    "private static property", "friend static property", "public static property",
    "private static type", "friend static type", "public static type",
};

constexpr std::array<std::string_view, 9> kBlockClosers = {
    "end if", "next", "end with", "loop", "end select",
    "end sub", "end function", "end property", "end type",
};

constexpr std::array<std::string_view, 3> kBlockMiddles = {"else", "elseif", "case"};
// clang-format on

constexpr std::size_t kMaxFirstWord = 8;

// For each first-word length, a bit per letter a-z: set if the first word
// of some keyword in the list has that length and starts with that letter.
// A cheap test that most lines fail for every list.
using FirstWordShapes = std::array<std::uint32_t, kMaxFirstWord + 1>;

template <std::size_t N>
constexpr FirstWordShapes firstWordShapesOf(const std::array<std::string_view, N>& keywords) {
  FirstWordShapes shapes{};
  for (std::string_view keyword : keywords) {
    const std::size_t length = std::min(keyword.find(' '), keyword.size());
    if (length > kMaxFirstWord) throw "a first word longer than kMaxFirstWord";
    shapes[length] |= std::uint32_t{1} << (keyword[0] - 'a');
  }
  return shapes;
}

constexpr FirstWordShapes kOpenerShapes = firstWordShapesOf(kBlockOpeners);
constexpr FirstWordShapes kCloserShapes = firstWordShapesOf(kBlockClosers);
constexpr FirstWordShapes kMiddleShapes = firstWordShapesOf(kBlockMiddles);

// ---- Comparing text -------------------------------------------------------

// Precondition: `lowerWord` is not empty.
bool containsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  for (std::size_t i = 0; i + lowerWord.size() <= text.size(); ++i) {
    if (toLower(text[i]) == lowerWord[0] && equalsIgnoringCase(text.substr(i, lowerWord.size()), lowerWord)) {
      return true;
    }
  }
  return false;
}

// `line` up to its comment: the first apostrophe outside a string literal.
std::string_view codeBeforeComment(std::string_view line) {
  if (line.find('\'') == std::string_view::npos) return line;
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inString = !inString;
    if (line[i] == '\'' && !inString) return line.substr(0, i);
  }
  return line;
}

// ---- Scanning a line ------------------------------------------------------

// The line's LF is no byte of the line: it stops runs of plain text.
enum ByteClass : std::uint8_t { kText, kBlank, kQuote, kApostrophe, kLineEnd };

constexpr auto kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  classes[' '] = kBlank;
  classes['\t'] = kBlank;
  classes['"'] = kQuote;
  classes['\''] = kApostrophe;
  classes['\n'] = kLineEnd;
  return classes;
}();

ByteClass classOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

}  // namespace

bool startWith(std::span<const std::string_view> keywords, std::string_view line) {
  const char first = line.empty() ? '\0' : toLower(line[0]);
  for (std::string_view keyword : keywords) {
    if (keyword[0] != first || line.size() < keyword.size()) continue;
    if (line.size() > keyword.size() && line[keyword.size()] != ' ') continue;
    if (equalsIgnoringCase(line.substr(0, keyword.size()), keyword)) return true;
  }
  return false;
}

bool checkForIfThen(std::string_view line) {
  constexpr std::array<std::string_view, 1> kIf = {"if"};
  if (!startWith(kIf, line)) return false;
  const std::string_view code = codeBeforeComment(line);
  const std::string_view trimmed = trim(code);
  // "if" and "then" with a blank between them is the shortest block If.
  if (trimmed.size() <= 6) return false;
  if (equalsIgnoringCase(trimmed.substr(trimmed.size() - 4), "then")) return false;
  return containsIgnoringCase(code, "then");
}

int blockKind(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && length <= kMaxFirstWord && text[length] != ' ') ++length;
  if (length == 0 || length > kMaxFirstWord) return kPlain;
  const auto letter = static_cast<unsigned>(toLower(text[0]) - 'a');
  if (letter >= 26) return kPlain;
  auto fits = [&](const FirstWordShapes& shapes) { return ((shapes[length] >> letter) & 1U) != 0; };
  if (fits(kOpenerShapes) && startWith(kBlockOpeners, text)) return checkForIfThen(text) ? kPlain : kOpensBlock;
  if (fits(kCloserShapes) && startWith(kBlockClosers, text)) return kClosesBlock;
  if (fits(kMiddleShapes) && startWith(kBlockMiddles, text)) return kMiddleOfBlock;
  return kPlain;
}

namespace {

// The index of the first byte from t[i] on that ends a run of plain text
// and single blanks: a quote, an apostrophe, an LF, or a blank followed by
// a blank. Sixteen bytes at a time while seventeen can be read before
// `end`, then byte by byte; the line's LF ends the search.
std::size_t endOfPlainRun(const char* t, std::size_t i, const char* end) {
  using Bytes = char __attribute__((vector_size(16)));
  while (t + i + 17 <= end) {
    Bytes here;
    Bytes next;
    std::memcpy(&here, t + i, sizeof here);
    std::memcpy(&next, t + i + 1, sizeof next);
    const auto blank = (here == ' ') | (here == '\t');
    const auto nextBlank = (next == ' ') | (next == '\t');
    const auto stops = (here == '"') | (here == '\'') | (here == '\n') | (blank & nextBlank);
    std::array<std::uint64_t, 2> halves{};
    std::memcpy(halves.data(), &stops, sizeof halves);
    for (std::uint64_t half : halves) {
      if (half != 0) {
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half);
        return i + static_cast<std::size_t>(bit / 8);
      }
      i += 8;
    }
  }
  for (;;) {
    const ByteClass c = classOf(t[i]);
    if (c != kText && (c != kBlank || classOf(t[i + 1]) == kBlank)) return i;
    ++i;
  }
}

// Where a line's text ends, given the index `lf` of its LF: before a CR
// that `cr` makes part of the line end. `first` is the first index the CR
// may have; a byte before it belongs to something else.
std::size_t textEnd(const char* t, std::size_t lf, std::size_t first, CrRule cr) {
  return lf > first && t[lf - 1] == '\r' && cr.dropsBefore(t + lf) ? lf - 1 : lf;
}

}  // namespace

Scan normalizeInPlace(char* t, const char* end, bool spaceBefore, CrRule cr) {
  // `i` reads and `o` writes; o <= i until a comment. Reads need no bounds
  // check: the LF stops every loop.
  std::size_t i = 0;
  while (classOf(t[i]) == kBlank) ++i;  // leading blanks go
  std::size_t o = 0;
  for (;;) {
    // A run of plain text and single blanks stays as it stands, and need
    // not even move unless some byte before it has been dropped.
    const std::size_t run = i;
    i = endOfPlainRun(t, i, end);
    if (classOf(t[i]) == kLineEnd) {
      const std::size_t stop = textEnd(t, i, run, cr);
      const std::size_t length = stop - run;
      // Judged on the input, before the run moves over it.
      const bool spaceBeforeLast = length >= 2 ? t[stop - 2] == ' ' : run > 0 ? t[run - 1] == ' ' : spaceBefore;
      const bool continued = length >= 1 && t[stop - 1] == '_' && spaceBeforeLast;
      if (o != run) std::memmove(t + o, t + run, length);
      return {i, o + length, continued};
    }
    const std::size_t length = i - run;
    if (o != run) std::memmove(t + o, t + run, length);
    o += length;
    switch (classOf(t[i])) {
      case kBlank:
        // Two or more blanks: the first stays.
        t[o++] = t[i++];
        while (classOf(t[i]) == kBlank) ++i;
        break;
      case kQuote: {
        // A literal runs to the next double quote, or else to the end of
        // the line; a doubled quote inside one closes it and opens the
        // next.
        std::size_t stop = i + 1;
        while (t[stop] != '"' && t[stop] != '\n') ++stop;
        if (t[stop] != '"') {  // open to the end of the line
          const std::size_t kept = textEnd(t, stop, i + 1, cr) - i;
          if (o != i) std::memmove(t + o, t + i, kept);
          return {stop, o + kept, false};
        }
        ++stop;
        if (o != i) std::memmove(t + o, t + i, stop - i);
        o += stop - i;
        i = stop;
        break;
      }
      case kApostrophe: {
        const auto* lf = static_cast<const char*>(std::memchr(t + i, '\n', static_cast<std::size_t>(end - (t + i))));
        const auto n = static_cast<std::size_t>(lf - t);
        const std::size_t kept = textEnd(t, n, i + 1, cr) - i - 1;
        std::memmove(t + o + 2, t + i + 1, kept);
        t[o] = ' ';
        t[o + 1] = '\'';
        return {n, o + 2 + kept, false};
      }
      case kText:
      case kLineEnd:
        break;
    }
  }
}

int formatAndMarkLine(std::string_view line, std::string& text) {
  text.assign(line);
  text.push_back('\n');
  const Scan scan = normalizeInPlace(text.data(), text.data() + text.size(), false, {false, nullptr});
  text.resize(scan.size);
  return blockKind(text) | (scan.continued ? kContinued : 0);
}

}  // namespace vbindent
