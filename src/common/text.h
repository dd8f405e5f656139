// Byte helpers shared by both formatters: what counts as a space or a blank,
// trimming, and comparing words without regard to the case of A-Z. Text is
// bytes in any code page; no helper here depends on the locale.
#ifndef VBINDENT_COMMON_TEXT_H_
#define VBINDENT_COMMON_TEXT_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace common {

// True only for the space byte 0x20. Tab, CR and every other byte are not
// spaces here: a tab at the end of a line is text the report formatter
// keeps.
constexpr bool isSpace(char c) { return c == ' '; }

// True for the two bytes Visual Basic separates words with: space and tab.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Narrow `s` in place, past its leading (leftTrim) or trailing (rightTrim)
// run of spaces. The bytes `s` views are not touched.
void leftTrim(std::string_view& s);
void rightTrim(std::string_view& s);

// `s` without the spaces at either end; `s` itself is left as it is.
std::string_view trim(std::string_view s);

// `text` with the bytes that would break its line or move a terminal's
// cursor (C0 controls and DEL) written as \xNN: a message stays one line
// whatever names it quotes from a document. Other bytes are kept.
std::string oneLine(std::string_view text);

// How many bytes `a` and `b` start with alike, and how many they end with
// alike.
std::size_t commonPrefix(std::string_view a, std::string_view b);
std::size_t commonSuffix(std::string_view a, std::string_view b);

// ---- Sixteen bytes at a time ------------------------------------------------
// Scans that look at every byte of a line go through the text sixteen
// bytes at a time (GCC and Clang vector extensions, no intrinsics).

using Bytes16 = char __attribute__((vector_size(16)));

// The index of the first byte of `mask`, whose bytes are 0 or all ones,
// that is set; 16 if none is.
inline std::size_t firstSetByte(Bytes16 mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  for (std::size_t half = 0; half < 2; ++half) {
    if (halves[half] != 0) {
      const int bit =
          std::endian::native == std::endian::little ? std::countr_zero(halves[half]) : std::countl_zero(halves[half]);
      return half * 8 + static_cast<std::size_t>(bit / 8);
    }
  }
  return 16;
}

inline Bytes16 load16(const char* data) {
  Bytes16 chunk;
  std::memcpy(&chunk, data, sizeof chunk);
  return chunk;
}

// The number of blanks (spaces and tabs) `s` starts with.
inline std::size_t countLeadingBlanks(std::string_view s) {
  std::size_t n = 0;
  for (; n + 16 <= s.size(); n += 16) {
    const Bytes16 chunk = load16(s.data() + n);
    const std::size_t other = firstSetByte(~((chunk == ' ') | (chunk == '\t')));
    if (other < 16) return n + other;
  }
  while (n < s.size() && isBlank(s[n])) ++n;
  return n;
}

// `s` without the blanks (spaces and tabs) at its end.
inline std::string_view withoutTrailingBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// `s` without the blanks (spaces and tabs) at either end.
inline std::string_view withoutBlanks(std::string_view s) {
  return withoutTrailingBlanks(s.substr(countLeadingBlanks(s)));
}

// ASCII classes, whatever the locale. A word byte may stand in a name:
// letters, digits, the underscore, and every byte of 8-bit text.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isWordByte(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The index of the first byte from `from` on in `text` that is one of
// `Bytes`, or text.size() if there is none. A text of sixteen bytes or more
// ends with sixteen that overlap those read before; shorter ones go byte
// by byte.
template <char... Bytes>
std::size_t findFirstOf(std::string_view text, std::size_t from) {
  if (text.size() < 16) {
    for (std::size_t i = from; i < text.size(); ++i) {
      if (((text[i] == Bytes) || ...)) return i;
    }
    return text.size();
  }
  for (std::size_t i = from; i < text.size(); i += 16) {
    const std::size_t at = std::min(i, text.size() - 16);
    const Bytes16 chunk = load16(text.data() + at);
    Bytes16 found = ((chunk == Bytes) | ...);
    // Bytes before `i`, read again at the end, were looked at before.
    for (std::size_t seen = 0; seen < i - at; ++seen) found[seen] = 0;
    const std::size_t first = firstSetByte(found);
    if (first < 16) return at + first;
  }
  return text.size();
}

// `c` with A-Z turned into a-z; every other byte as it is, whatever the
// locale.
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with A-Z turned into a-z, as toLower does.
std::string lowered(std::string_view text);

// True if `text` is `lowerWord` but for the case of A-Z.
// Precondition: `lowerWord` holds no A-Z.
inline bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (toLower(text[i]) != lowerWord[i]) return false;
  }
  return true;
}

// True if `text` starts with `lowerWord` but for the case of A-Z.
// Precondition: `lowerWord` holds no A-Z.
inline bool startsWithIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text.size() >= lowerWord.size() && equalsIgnoringCase(text.substr(0, lowerWord.size()), lowerWord);
}

}  // namespace common

#endif  // VBINDENT_COMMON_TEXT_H_
