// The report formatter's line normaliser and marker: normalises the spacing
// of one line and tells from its first words whether it opens, closes or
// sits in the middle of a block, and whether it goes on on the next line.
// A line heuristic by design: no statement is parsed.
#ifndef VBINDENT_VBINDENT_MARK_H_
#define VBINDENT_VBINDENT_MARK_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"

namespace vbindent {

// A line mark, as formatAndMarkLine returns it: the low seven bits hold the
// line's kind, bit 0x80 says the statement goes on on the next line.
inline constexpr int kPlain = 0;
inline constexpr int kOpensBlock = 1;
inline constexpr int kClosesBlock = 2;
inline constexpr int kMiddleOfBlock = 3;  // Else, Case: one level out
inline constexpr int kKindMask = 0x7f;
inline constexpr int kContinued = 0x80;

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

// True if `line`, a normalised line, is a single-line If: an If statement
// with more code after its Then. Only the code before the line's comment is
// judged, so "If x Then ' why" is a block If.
bool checkForIfThen(std::string_view line);

// ---- The same steps where a line stands, for the indentation pass --------

// The kind of the normalised line `text` (a mark without kContinued). Only
// a line whose first word could start a keyword is looked up in the lists.
int blockKind(std::string_view text);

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

// Normalises in place the line at `t`, which ends at the first LF in
// [t, end). The normalised text, at most one byte longer than the line (a
// comment's space takes the place of the LF), replaces it from `t` on.
// `spaceBefore` says whether the input line has a space (0x20) right
// before `t`, which the continuation test needs when `t` is an underscore.
// `cr` tells whether a CR right before the LF is part of the line.
// Precondition: an LF lies in [t, end).
Scan normalizeInPlace(char* t, const char* end, bool spaceBefore, CrRule cr);

}  // namespace vbindent

#endif  // VBINDENT_VBINDENT_MARK_H_
