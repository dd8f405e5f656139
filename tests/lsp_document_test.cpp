// The language server's documents, case by case: positions in UTF-16 code
// units or UTF-8 bytes on lines ended by LF, CR LF or CR, and the changes
// a client sends, whole or to a range.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "lsp/document.h"

namespace vbfmt {

namespace {

constexpr auto kUtf16 = PositionEncoding::kUtf16;
constexpr auto kUtf8 = PositionEncoding::kUtf8;

// U+1F600, outside the Basic Multilingual Plane: four bytes, two UTF-16
// code units (a surrogate pair); U+00E9, two bytes and one unit.
#define GRIN "\xF0\x9F\x98\x80"
#define E_ACUTE "\xC3\xA9"

TEST(LspDocumentTest, OffsetsOfPositions) {
  struct Case {
    std::string_view text;
    Position position;
    PositionEncoding encoding;
    std::optional<std::size_t> offset;
  };
  const Case cases[] = {
      {"", {0, 0}, kUtf16, 0},
      {"", {0, 5}, kUtf16, 0},
      {"", {1, 0}, kUtf16, std::nullopt},
      {"ab\ncd", {1, 1}, kUtf16, 4},
      {"ab\ncd", {0, 9}, kUtf16, 2},  // past the end of the line: its end
      {"ab\ncd", {1, 9}, kUtf16, 5},
      {"ab\ncd", {2, 0}, kUtf16, std::nullopt},
      {"ab\r\ncd", {0, 3}, kUtf16, 2},  // never between CR and LF
      {"ab\r\ncd", {1, 0}, kUtf16, 4},
      {"ab\rcd", {1, 1}, kUtf16, 4},  // a lone CR ends a line
      {"ab\r\rcd", {2, 0}, kUtf16, 4},
      {"ab\n", {1, 0}, kUtf16, 3},
      {"ab\n", {1, 3}, kUtf16, 3},
      {"a" GRIN "b", {0, 1}, kUtf16, 1},
      {"a" GRIN "b", {0, 2}, kUtf16, 1},  // inside the surrogate pair: its start
      {"a" GRIN "b", {0, 3}, kUtf16, 5},
      {"a" GRIN "b", {0, 4}, kUtf16, 6},
      {"a" GRIN "b", {0, 3}, kUtf8, 1},  // inside the bytes of a character: its start
      {"a" GRIN "b", {0, 5}, kUtf8, 5},
      {E_ACUTE "x", {0, 1}, kUtf16, 2},
      {E_ACUTE "x", {0, 1}, kUtf8, 0},
      {E_ACUTE "x", {0, 2}, kUtf8, 2},
      {"x\r\n" GRIN GRIN "\r\n", {1, 3}, kUtf16, 7},
      {"x\r\n" GRIN GRIN "\r\n", {1, 4}, kUtf16, 11},
      {"x\r\n" GRIN GRIN "\r\n", {1, 5}, kUtf16, 11},
  };
  for (const Case& c : cases) {
    const TextDocument document{std::string(c.text)};
    EXPECT_EQ(document.offsetOf(c.position, c.encoding), c.offset)
        << testing::PrintToString(std::string(c.text)) << " " << c.position.line << ":" << c.position.character
        << (c.encoding == kUtf8 ? " in UTF-8" : "");
  }
}

TEST(LspDocumentTest, PositionsOfOffsets) {
  struct Case {
    std::string_view text;
    std::size_t offset;
    Position utf16;
    Position utf8;
  };
  const Case cases[] = {
      {"", 0, {0, 0}, {0, 0}},           {"ab\ncd", 3, {1, 0}, {1, 0}},
      {"ab\r\ncd", 2, {0, 2}, {0, 2}},   {"ab\r\ncd", 6, {1, 2}, {1, 2}},
      {"ab\rcd", 3, {1, 0}, {1, 0}},     {"ab\n", 3, {1, 0}, {1, 0}},
      {"a" GRIN "b", 5, {0, 3}, {0, 5}}, {E_ACUTE GRIN "\n" E_ACUTE, 9, {1, 1}, {1, 2}},
  };
  for (const Case& c : cases) {
    const TextDocument document{std::string(c.text)};
    EXPECT_EQ(document.positionOf(c.offset, kUtf16), c.utf16) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(document.positionOf(c.offset, kUtf8), c.utf8) << testing::PrintToString(std::string(c.text));
  }
}

// A change to a range, as didChange makes it; then the lines are those of
// the new text, a CR and an LF that the change brings together one line end.
TEST(LspDocumentTest, ChangesToRanges) {
  struct Case {
    const char* what;
    std::string_view text;
    Position start;
    Position end;
    std::string_view replacement;
    PositionEncoding encoding;
    std::string_view changed;
    ChangeMade made;
    std::size_t lines;
  };
  const Case cases[] = {
      {"an insertion",
       "Sub A()\nEnd Sub\n",
       {1, 0},
       {1, 0},
       "x = 1\n",
       kUtf16,
       "Sub A()\nx = 1\nEnd Sub\n",
       ChangeMade::kInPlace,
       4},
      {"a deletion across lines", "a\nb\nc\n", {0, 1}, {2, 0}, "", kUtf16, "ac\n", ChangeMade::kInPlace, 2},
      {"a replacement of all", "a\nb", {0, 0}, {1, 1}, "z", kUtf16, "z", ChangeMade::kInPlace, 1},
      {"typing at the end", "ab", {0, 2}, {0, 2}, "c", kUtf16, "abc", ChangeMade::kInPlace, 1},
      {"a position past its line's end", "ab\ncd", {0, 7}, {0, 9}, "!", kUtf16, "ab!\ncd", ChangeMade::kInPlace, 2},
      {"a range past the last line", "ab\n", {4, 0}, {5, 0}, "x", kUtf16, "ab\nx", ChangeMade::kAtEnd, 2},
      {"from inside to past the last line", "ab\ncd", {1, 1}, {9, 0}, "", kUtf16, "ab\nc", ChangeMade::kAtEnd, 2},
      {"a range that ends before it starts", "ab\ncd", {1, 0}, {0, 1}, "x", kUtf16, "ab\ncd", ChangeMade::kRefused, 2},
      {"past the last line, then before it", "ab\ncd", {7, 0}, {0, 1}, "x", kUtf16, "ab\ncd", ChangeMade::kRefused, 2},
      {"after a surrogate pair", "a" GRIN "b\n", {0, 3}, {0, 4}, "c", kUtf16, "a" GRIN "c\n", ChangeMade::kInPlace, 2},
      {"the surrogate pair itself",
       "a" GRIN "b",
       {0, 1},
       {0, 3},
       E_ACUTE,
       kUtf16,
       "a" E_ACUTE "b",
       ChangeMade::kInPlace,
       1},
      {"the same in UTF-8", "a" GRIN "b", {0, 1}, {0, 5}, "", kUtf8, "ab", ChangeMade::kInPlace, 1},
      {"a CR LF line end replaced", "ab\r\ncd\r\n", {0, 2}, {1, 0}, " ", kUtf16, "ab cd\r\n", ChangeMade::kInPlace, 2},
      {"an LF put after a lone CR", "a\rb", {1, 0}, {1, 0}, "\n", kUtf16, "a\r\nb", ChangeMade::kInPlace, 2},
      {"a CR and an LF brought together", "a\rx\nb", {1, 0}, {1, 1}, "", kUtf16, "a\r\nb", ChangeMade::kInPlace, 2},
      {"a CR put before an LF", "a\nb", {0, 1}, {0, 1}, "\r", kUtf16, "a\r\nb", ChangeMade::kInPlace, 2},
      {"lines of lone CRs inserted", "ab", {0, 1}, {0, 1}, "\r\r", kUtf16, "a\r\rb", ChangeMade::kInPlace, 3},
      {"growing to the largest size",
       "0123456789\n",
       {0, 10},
       {1, 0},
       "abcdefghijklmnopqrstu\n",
       kUtf16,
       "0123456789abcdefghijklmnopqrstu\n",
       ChangeMade::kInPlace,
       2},
      {"growing past it",
       "0123456789\n",
       {0, 10},
       {1, 0},
       "abcdefghijklmnopqrstuv\n",
       kUtf16,
       "0123456789\n",
       ChangeMade::kTooLarge,
       2},
  };
  // Every row's document stays within this, but for those that say not.
  constexpr std::size_t kLargest = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextDocument document{std::string(c.text)};
    EXPECT_EQ(applyChange(document, c.start, c.end, c.replacement, c.encoding, kLargest), c.made);
    EXPECT_EQ(document.text(), c.changed);
    EXPECT_EQ(document.lineCount(), c.lines);
    // The lines found anew are those of a document made of the new text.
    const TextDocument fresh{std::string(c.changed)};
    for (std::size_t line = 0; line < std::min(document.lineCount(), fresh.lineCount()); ++line) {
      EXPECT_EQ(document.lineStart(line), fresh.lineStart(line)) << "line " << line;
      EXPECT_EQ(document.lineEnd(line), fresh.lineEnd(line)) << "line " << line;
    }
  }
}

// Changes one after another, as a client sends them while typing.
TEST(LspDocumentTest, ChangesInTurn) {
  TextDocument document{"Sub A()\r\nEnd Sub\r\n"};
  EXPECT_EQ(applyChange(document, {0, 7}, {0, 7}, "\r\n", kUtf16, 1024), ChangeMade::kInPlace);
  EXPECT_EQ(applyChange(document, {1, 0}, {1, 0}, "    s = \"" GRIN "\"", kUtf16, 1024), ChangeMade::kInPlace);
  EXPECT_EQ(applyChange(document, {1, 11}, {1, 11}, "!", kUtf16, 1024), ChangeMade::kInPlace);
  EXPECT_EQ(applyChange(document, {2, 0}, {2, 3}, "", kUtf16, 1024), ChangeMade::kInPlace);
  EXPECT_EQ(document.text(), "Sub A()\r\n    s = \"" GRIN "!\"\r\n Sub\r\n");
  EXPECT_EQ(document.positionOf(document.text().size(), kUtf16), (Position{3, 0}));
}

TEST(LspDocumentTest, CharacterCount) {
  struct Case {
    std::string_view text;
    std::size_t utf16;
  };
  const Case cases[] = {{"", 0}, {"abc", 3}, {E_ACUTE, 1}, {GRIN, 2}, {"a" GRIN E_ACUTE "\xE2\x82\xAC", 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(characterCount(c.text, kUtf16), c.utf16) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(characterCount(c.text, kUtf8), c.text.size());
  }
}

}  // namespace

}  // namespace vbfmt
