// Byte helpers shared by both formatters: what counts as a space or a blank,
// trimming, and comparing words without regard to the case of A-Z. Text is
// bytes in any code page; no helper here depends on the locale.
#ifndef VBINDENT_TEXT_H_
#define VBINDENT_TEXT_H_

#include <cstddef>
#include <string_view>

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

// The number of blanks (spaces and tabs) `s` starts with.
std::size_t countLeadingBlanks(std::string_view s);

// `s` without the blanks (spaces and tabs) at its end.
std::string_view withoutTrailingBlanks(std::string_view s);

// ASCII classes, whatever the locale. A word byte may stand in a name:
// letters, digits, the underscore, and every byte of 8-bit text.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isWordByte(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// `c` with A-Z turned into a-z; every other byte as it is, whatever the
// locale.
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True if `text` is `lowerWord` but for the case of A-Z.
// Precondition: `lowerWord` holds no A-Z.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord);

// True if `text` starts with `lowerWord` but for the case of A-Z.
// Precondition: `lowerWord` holds no A-Z.
bool startsWithIgnoringCase(std::string_view text, std::string_view lowerWord);

#endif  // VBINDENT_TEXT_H_
