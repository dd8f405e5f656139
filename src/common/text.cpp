// Byte helpers shared by both formatters.
#include "common/text.h"

void leftTrim(std::string_view& s) {
  std::string_view::size_type n = 0;
  while (n < s.size() && isSpace(s[n])) ++n;
  s.remove_prefix(n);
}

void rightTrim(std::string_view& s) {
  std::string_view::size_type n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  s.remove_suffix(s.size() - n);
}

std::string_view trim(std::string_view s) {
  leftTrim(s);
  rightTrim(s);
  return s;
}
