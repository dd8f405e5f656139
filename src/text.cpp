// Byte helpers shared by both formatters.
#include "text.h"

#include <algorithm>

void leftTrim(std::string_view& s) {
  std::string_view::size_type n = 0;
  while (n < s.size() && isSpace(s[n])) ++n;
  s.remove_prefix(n);
}

void rightTrim(std::string_view& s) {
  // Counts down to the length to keep; a view of spaces alone reaches 0 and becomes empty.
  std::string_view::size_type n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  s.remove_suffix(s.size() - n);
}

std::string_view trim(std::string_view s) {
  leftTrim(s);
  rightTrim(s);
  return s;
}

std::size_t countLeadingBlanks(std::string_view s) {
  // Stops at the size, so the result can go straight to remove_prefix or substr even when
  // everything is blank.
  std::size_t n = 0;
  while (n < s.size() && isBlank(s[n])) ++n;
  return n;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  // The sizes must be compared first: std::equal takes its length from text alone and would read
  // past a shorter lowerWord.
  return text.size() == lowerWord.size() &&
         std::equal(text.begin(), text.end(), lowerWord.begin(), [](char a, char b) { return toLower(a) == b; });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text.size() >= lowerWord.size() && equalsIgnoringCase(text.substr(0, lowerWord.size()), lowerWord);
}
