// The formatter: line normalising and marking, and the indentation pass.
#include "format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "text.h"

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

// The kind of a normalised line, from its first words. A list is searched
// only when the line's first word has the shape of one of its first words.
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

// ---- Comparing text -------------------------------------------------------

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text.size() == lowerWord.size() &&
         std::equal(text.begin(), text.end(), lowerWord.begin(), [](char a, char b) { return toLower(a) == b; });
}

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

// What normalizeInPlace found out about a line.
struct Scan {
  std::size_t length;  // of the line as it came in: the index of its LF
  std::size_t size;    // of its normalised text
  bool continued;      // it ends in a space and an underscore, outside
                       // literals and comments
};

// Whether a CR right before an LF belongs to the line end.
struct CrRule {
  bool drop;
  const char* keepBefore;  // an LF that ends no input line, or null

  bool dropsBefore(const char* lf) const { return drop && lf != keepBefore; }
};

// Where a line's text ends, given the index `lf` of its LF: before a CR
// that `cr` makes part of the line end. `first` is the first index the CR
// may have; a byte before it belongs to something else.
std::size_t textEnd(const char* t, std::size_t lf, std::size_t first, CrRule cr) {
  return lf > first && t[lf - 1] == '\r' && cr.dropsBefore(t + lf) ? lf - 1 : lf;
}

// Normalises in place the line at `t`, which ends at the first LF in
// [t, end). The normalised text, at most one byte longer than the line (a
// comment's space takes the place of the LF), replaces it from `t` on.
// `spaceBefore` says whether the input line has a space (0x20) right
// before `t`, which the continuation test needs when `t` is an underscore.
// `cr` tells whether a CR right before the LF is part of the line.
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

}  // namespace

int formatAndMarkLine(std::string_view line, std::string& text) {
  text.assign(line);
  text.push_back('\n');
  const Scan scan = normalizeInPlace(text.data(), text.data() + text.size(), false, {false, nullptr});
  text.resize(scan.size);
  return blockKind(text) | (scan.continued ? kContinued : 0);
}

namespace {

// ---- The indentation pass -------------------------------------------------
//
// The formatted text is written over the code text it comes from, so that a
// large file needs little more memory than the larger of the two. Each line
// is normalised where it stands; output grows from the front of the buffer,
// and the unread input is moved towards the back whenever the output is
// about to catch up with it.

// Where the pass stands in its buffer: output at [0, written), the unread
// input from `read` to the end.
struct Progress {
  std::size_t written;
  std::size_t read;
};

// Moves the input from `from` (the line about to be written and all after
// it) further back in `buffer`, so that `need` bytes fit before it, plus
// room for the rest to grow the way what was done so far grew.
void moveInputBack(std::string& buffer, Progress& at, std::size_t from, std::size_t need, std::size_t inputSize) {
  const std::size_t remaining = buffer.size() - from;
  const std::size_t consumed = inputSize - std::min(inputSize, remaining);
  const std::size_t deficit = at.written + need - from;
  const std::size_t growth = at.written + need - std::min(consumed, at.written + need);
  // Early on a few lines say little about the whole file.
  constexpr std::size_t kMinimumSample = std::size_t{1} << 16;
  const auto expected = static_cast<std::size_t>(static_cast<double>(remaining) * static_cast<double>(growth) /
                                                 static_cast<double>(std::max(consumed, kMinimumSample)));
  const std::size_t shift = deficit + expected + remaining / 64 + 4096;
  buffer.resize(buffer.size() + shift);
  std::memmove(buffer.data() + from + shift, buffer.data() + from, remaining);
  at.read += shift;
}

// The number of blanks that start the line at `line`, whose LF lies before
// `end`. Indentation is mostly spaces, so they are skipped eight at a time.
std::size_t leadingBlanks(const char* line, const char* end) {
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020ULL;
  std::size_t lead = 0;
  for (std::uint64_t word = 0; line + lead + 8 <= end; lead += 8) {
    std::memcpy(&word, line + lead, 8);
    if (word != kEightSpaces) break;
  }
  while (classOf(line[lead]) == kBlank) ++lead;
  return lead;
}

}  // namespace

void formatCode(std::string& code, std::string_view indentUnit, LineEnds lineEnds) {
  if (code.empty()) return;
  // Every line ends in an LF, which ends the scans of normalizeInPlace. One
  // added here ends no line of the input: a CR before it stays.
  const bool addedLf = code.back() != '\n';
  if (addedLf) code.push_back('\n');
  const std::size_t inputSize = code.size();
  const std::string_view separator = lineEnds.separator;
  Progress at{0, 0};

  std::string indentation;  // indentUnit, as many times as a line has needed
  int level = 0;
  bool continuation = false;
  while (at.read < code.size()) {
    char* const line = code.data() + at.read;
    const char* const end = code.data() + code.size();
    // Normalising from the first non-blank byte keeps most lines from
    // moving until they go to their place in the output.
    const std::size_t lead = leadingBlanks(line, end);
    const CrRule cr{lineEnds.dropCrBeforeLf, addedLf ? end - 1 : nullptr};
    const Scan scan = normalizeInPlace(line + lead, end, lead > 0 && line[lead - 1] == ' ', cr);
    std::size_t from = at.read + lead;  // where the normalised text is
    at.read = from + scan.length + 1;
    const std::string_view text(line + lead, scan.size);
    const int mark = blockKind(text) | (scan.continued ? kContinued : 0);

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
    if (trim(text).empty()) continue;

    const std::size_t width = static_cast<std::size_t>(indent) * indentUnit.size();
    const std::size_t head = separator.size() + width;
    if (at.written + head > from) {
      const std::size_t before = at.read;
      moveInputBack(code, at, from, head, inputSize);
      from += at.read - before;
    }
    while (indentation.size() < width) indentation.append(indentUnit);
    char* const out = code.data() + at.written;
    std::memmove(out + head, code.data() + from, scan.size);
    std::memcpy(out, separator.data(), separator.size());
    std::memcpy(out + separator.size(), indentation.data(), width);
    at.written += head + scan.size;
  }
  code.resize(at.written);
}
