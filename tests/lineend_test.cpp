// Line ends: where a file's lines break, counting them and the kind most
// lines end in, and the CRs of a line's text that other line ends would
// join.
#include "vbfmt/lineend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vbfmt {

namespace {

// One LF anywhere, alone or after a CR, makes the whole file kLf, and so does a text with neither
// byte. Only CRs with no LF beside them give kCr.
TEST(LineBreaksOf, LoneCrsOnlyInAFileWithoutLf) {
  const struct {
    std::string_view text;
    LineBreaks breaks;
  } cases[] = {
      {"", LineBreaks::kLf},           {"x", LineBreaks::kLf},      {"a\nb", LineBreaks::kLf},
      {"a\r\nb\r\n", LineBreaks::kLf}, {"a\rb\n", LineBreaks::kLf},  // a CR in a file with LF is text
      {"a\rb\r", LineBreaks::kCr},     {"x\r", LineBreaks::kCr},    {"\r", LineBreaks::kCr},
  };
  // PrintToString writes CR and LF as escapes, so a failing row can be told from its neighbours.
  for (const auto& c : cases) EXPECT_EQ(lineBreaksOf(c.text), c.breaks) << testing::PrintToString(c.text);
}

// The same bytes are judged by the breaks passed in, not by the text itself: "a\r" ends a line
// under kCr and not under kLf.
TEST(EndsWithLineEnd, ByTheBytesThatBreakLines) {
  EXPECT_TRUE(endsWithLineEnd("a\n", LineBreaks::kLf));
  EXPECT_TRUE(endsWithLineEnd("a\r\n", LineBreaks::kLf));
  EXPECT_FALSE(endsWithLineEnd("a\r", LineBreaks::kLf));
  EXPECT_TRUE(endsWithLineEnd("a\r", LineBreaks::kCr));
  EXPECT_FALSE(endsWithLineEnd("a", LineBreaks::kCr));
  EXPECT_FALSE(endsWithLineEnd("", LineBreaks::kLf));
}

TEST(CountLineEnds, EachKindAndTheMostCommon) {
  const struct {
    std::string_view text;
    std::size_t lf, crlf, cr;
    // With no line end to count, the kind expected is kLf, as the first two rows have it.
    LineEnd most;
  } cases[] = {
      {"", 0, 0, 0, LineEnd::kLf},
      {"one line", 0, 0, 0, LineEnd::kLf},
      {"a\nb\n", 2, 0, 0, LineEnd::kLf},
      {"a\r\nb\r\nc", 0, 2, 0, LineEnd::kCrLf},
      {"a\r\nb\nc\r\n", 1, 2, 0, LineEnd::kCrLf},
      {"a\nb\r\n", 1, 1, 0, LineEnd::kCrLf},  // a tie: the last one's
      {"a\r\nb\n", 1, 1, 0, LineEnd::kLf},
      {"\r\r\n", 0, 1, 0, LineEnd::kCrLf},  // the first CR is text
      {"a\rb\rc", 0, 0, 2, LineEnd::kCr},
  };
  for (const auto& c : cases) {
    // The breaks found first decide what counts: "a\rb\rc" has no LF, so its two CRs are line
    // ends, while the LF in "\r\r\n" leaves one CR LF and a CR that is counted nowhere.
    const LineEndCounts counts = countLineEnds(c.text, lineBreaksOf(c.text));
    const std::string name = testing::PrintToString(c.text);
    // The counts are indexed by the enumerator's own value, so LineEnd and the array must keep the
    // same order.
    EXPECT_EQ(counts.of[static_cast<std::size_t>(LineEnd::kLf)], c.lf) << name;
    EXPECT_EQ(counts.of[static_cast<std::size_t>(LineEnd::kCrLf)], c.crlf) << name;
    EXPECT_EQ(counts.of[static_cast<std::size_t>(LineEnd::kCr)], c.cr) << name;
    EXPECT_EQ(counts.total(), c.lf + c.crlf + c.cr) << name;
    EXPECT_EQ(mostCommon(counts), c.most) << name;
  }
}

TEST(LineEndConflict, CrsOfTheTextThatALineEndWouldJoin) {
  constexpr std::optional<LineEnd> kNone;
  const struct {
    const char* name;
    std::string_view text;
    // `every` is the kind all line ends are to become, `last` the kind to be put after a last line
    // without one; nullopt leaves them as they are.
    std::optional<LineEnd> every, last;
    std::size_t line;
  } cases[] = {
      {"no CR", "a\nb\n", LineEnd::kCr, LineEnd::kCr, 0},
      {"CR LF line ends only", "a\r\nb\r\n", LineEnd::kCr, kNone, 0},
      {"a CR inside a line, made CR", "a\nb\rc\n", LineEnd::kCr, kNone, 2},
      {"a CR inside a line, made LF", "a\nb\rc\n", LineEnd::kLf, kNone, 0},
      {"a CR before CR LF, made LF", "a\nb\r\r\nc\n", LineEnd::kLf, kNone, 2},
      {"a CR before CR LF, made CR LF", "a\nb\r\r\nc\n", LineEnd::kCrLf, kNone, 0},
      {"blanks part the CR from the line end", "a\r \r\n", LineEnd::kLf, kNone, 0},
      {"line ends kept", "a\rb\r\r\n", kNone, kNone, 0},
      {"a CR at the end of the last line, given LF", "a\nb\r", kNone, LineEnd::kLf, 2},
      {"a CR at the end of the last line, given CR LF", "a\nb\r", kNone, LineEnd::kCrLf, 0},
      {"a CR at the end of the last line, line ends made CR", "a\nb\r", LineEnd::kCr, kNone, 2},
      {"a CR inside the last line, given LF", "a\nb\rc", kNone, LineEnd::kLf, 0},
      {"a file of lone CRs holds no CR of its text", "a\rb\r", LineEnd::kLf, LineEnd::kLf, 0},
      {"the first of several", "a\r\r\nb\rc\r\r\n", LineEnd::kCr, kNone, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineEndConflict(c.text, lineBreaksOf(c.text), c.every, c.last), c.line) << c.name;
  }
}

TEST(LineEndNames, ReadBackAsTheirKind) {
  // Names and bytes must both lead back to the kind they came from.
  for (const LineEnd end : {LineEnd::kLf, LineEnd::kCrLf, LineEnd::kCr}) {
    EXPECT_EQ(parseLineEnd(lineEndName(end)), end);
    EXPECT_EQ(kindOf(bytesOf(end)), end);
  }
  EXPECT_EQ(parseLineEnd("CRLF"), std::nullopt);  // names are lower case
  EXPECT_EQ(parseLineEnd("native"), std::nullopt);
  EXPECT_EQ(displayNameOf(LineEnd::kCrLf), "CR LF");
}

}  // namespace

}  // namespace vbfmt
