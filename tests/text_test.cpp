// Blank handling: only the space byte is a space.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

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

}  // namespace
