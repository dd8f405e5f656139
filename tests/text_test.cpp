// Blank handling: only the space byte is a space; and messages kept to one
// line.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using common::isSpace;
using common::leftTrim;
using common::oneLine;
using common::rightTrim;
using common::trim;

TEST(IsSpace, OnlyTheSpaceByte) {
  EXPECT_TRUE(isSpace(' '));
  for (char c : {'\t', '\r', '\n', '\0', '\v', '\f', 'a', static_cast<char>(0xA0)}) {
    EXPECT_FALSE(isSpace(c)) << static_cast<int>(c);
  }
}

struct TrimCase {
  std::string_view in, left, right, both;
};

TEST(Trim, CutsSpacesOnlyFromTheEnds) {
  const TrimCase cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"a", "a", "a", "a"},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
      {" \t a \t ", "\t a \t ", " \t a \t", "\t a \t"},
      {" \r ", "\r ", " \r", "\r"},
  };
  for (const TrimCase& c : cases) {
    std::string_view left = c.in;
    leftTrim(left);
    std::string_view right = c.in;
    rightTrim(right);
    EXPECT_EQ(left, c.left) << '"' << c.in << '"';
    EXPECT_EQ(right, c.right) << '"' << c.in << '"';
    EXPECT_EQ(trim(c.in), c.both) << '"' << c.in << '"';
  }
}

struct OneLineCase {
  std::string_view in, out;
};

// Line breaks, other C0 controls and DEL become \xNN; printable bytes,
// high bytes of any code page included, stay as they are.
TEST(OneLine, WritesControlsAsHex) {
  const OneLineCase cases[] = {
      {"", ""},
      {"Module1", "Module1"},
      {"a\nb", "a\\x0Ab"},
      {"a\r\nb", "a\\x0D\\x0Ab"},
      {"\t\x1B[2J", "\\x09\\x1B[2J"},
      {std::string_view("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"caf\xE9 \xC3\xA9 ~", "caf\xE9 \xC3\xA9 ~"},
      {"back\\slash", "back\\slash"},
  };
  for (const OneLineCase& c : cases) EXPECT_EQ(oneLine(c.in), c.out) << '"' << c.in << '"';
}

}  // namespace
