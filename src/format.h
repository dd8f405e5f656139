// The formatter: normalises the spacing of every line of a Visual Basic code
// text, works out each line's nesting from its block keywords, and rebuilds
// the text indented and without blank lines.
#ifndef VBINDENT_FORMAT_H_
#define VBINDENT_FORMAT_H_

#include <cstring>
#include <span>
#include <string>
#include <string_view>

// A line mark, as formatAndMarkLine returns it: the low seven bits hold the
// line's kind, bit 0x80 says the statement goes on on the next line.
inline constexpr int kPlain = 0;
inline constexpr int kOpensBlock = 1;
inline constexpr int kClosesBlock = 2;
inline constexpr int kMiddleOfBlock = 3;  // Else, Case: one level out
inline constexpr int kKindMask = 0x7f;
inline constexpr int kContinued = 0x80;

// How formatCode reads and writes line ends.
struct LineEnds {
  // A CR right before an LF is part of the line end, not of the line, as
  // in files from Windows. A CR at the very end of `code` stays text.
  bool dropCrBeforeLf = false;
  // What goes before every formatted line.
  std::string_view separator = "\n";
};

// Replaces `code`, a text of LF-separated lines, by its formatted form: each
// line normalised, preceded by `indentUnit` once per nesting level and by
// the separator; lines left blank by normalising are dropped. So the result
// starts with the separator unless it is empty, and never ends with one. An
// empty `code` stays empty. Every byte other than LF, NUL and CR included,
// is ordinary text, but for a CR that `lineEnds` drops.
// The output is written over the input in `code`'s own buffer; capacity
// beyond its size is room to grow into without reallocating.
void formatCode(std::string& code, std::string_view indentUnit, LineEnds lineEnds = {});

// Calls `onLine(std::string_view)` for each line of `text`, in order. An LF
// ends a line, even an empty one; what follows the last LF is a line only if
// it is not empty. The views point into `text`. These are the lines of
// formatCode, which finds their ends as it scans them.
template <typename OnLine>
void splitToLines(std::string_view text, OnLine&& onLine) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* lineEnd = lf != nullptr ? lf : end;
    onLine(std::string_view(p, lineEnd - p));
    p = lf != nullptr ? lf + 1 : end;
  }
}

// Writes the normalised form of `line` (which holds no LF) to `text`,
// replacing what `text` held, and returns the line's mark. Normalising drops
// the leading blanks (spaces and tabs), cuts every other run of blanks
// outside string literals to its first byte, and sets a comment off by one
// space; literals and comments are copied as they stand.
int formatAndMarkLine(std::string_view line, std::string& text);

// True if `line` starts with one of `keywords`, ignoring the case of A-Z,
// and the keyword is the whole line or is followed by a space.
// Precondition: every keyword is lower-case, not empty, and has its words
// joined by single spaces.
bool startWith(std::span<const std::string_view> keywords, std::string_view line);

// `c` with A-Z turned into a-z; every other byte as it is, whatever the
// locale.
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True if `line`, a normalised line, is a single-line If: an If statement
// with more code after its Then. Only the code before the line's comment is
// judged, so "If x Then ' why" is a block If.
bool checkForIfThen(std::string_view line);

#endif  // VBINDENT_FORMAT_H_
