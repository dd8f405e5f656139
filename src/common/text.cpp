// Byte helpers shared by both formatters, and the one-line form of a
// message.
#include "common/text.h"

#include <algorithm>

namespace common {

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

std::string oneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the comparison with
    // 0x20; as unsigned they are kept.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line.push_back(c);
      continue;
    }
    constexpr std::string_view kHex = "0123456789ABCDEF";
    // The high four bits give the first digit and the low four the second: a tab, 0x09, becomes
    // \x09.
    line.append("\\x").push_back(kHex[byte >> 4]);
    line.push_back(kHex[byte & 0xF]);
  }
  return line;
}

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = toLower(c);
  return lower;
}

std::size_t commonPrefix(std::string_view a, std::string_view b) {
  // Passing both ends stops the comparison at the shorter text, so either may be empty.
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::size_t commonSuffix(std::string_view a, std::string_view b) {
  // The suffix is counted without regard to the prefix, and the two can overlap: for aa and aaa
  // both are 2.
  return static_cast<std::size_t>(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

}  // namespace common
