// The encoding a source is in, by its byte order mark or its shape, and
// the reason vbfmt gives for refusing text that is not 8-bit.
#include "vbfmt/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vbfmt {

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(MarkedEncodingTest, ByTheMarkAtTheStart) {
  const struct {
    std::string_view source;
    MarkedEncoding encoding;
    bool refused;
  } cases[] = {
      {"", MarkedEncoding::kNone, false},
      {"Sub A()\r\n", MarkedEncoding::kNone, false},
      {"\xE9t\xE9\n", MarkedEncoding::kNone, false},
      {"\xEF\xBB\xBFSub A()\n", MarkedEncoding::kUtf8, false},
      {"\xEF\xBB", MarkedEncoding::kNone, false},
      {"\xFF\xFES\0u\0b\0"sv, MarkedEncoding::kUtf16LittleEndian, true},
      {"\xFF\xFE", MarkedEncoding::kUtf16LittleEndian, true},
      {"\xFF\xFE\0"sv, MarkedEncoding::kUtf16LittleEndian, true},
      {"\xFE\xFF\0S\0u"sv, MarkedEncoding::kUtf16BigEndian, true},
      // UTF-32LE's mark starts with UTF-16LE's.
      {"\xFF\xFE\0\0S\0\0\0"sv, MarkedEncoding::kUtf32LittleEndian, true},
      {"\0\0\xFE\xFF\0\0\0S"sv, MarkedEncoding::kUtf32BigEndian, true},
      {"\0\0\xFE"sv, MarkedEncoding::kNone, false},
      // A mark anywhere but at the start is text.
      {"x\xFF\xFE"sv, MarkedEncoding::kNone, false},
  };
  for (const auto& c : cases) {
    const std::string name = testing::PrintToString(std::string(c.source));
    EXPECT_EQ(markedEncoding(c.source), c.encoding) << name;
    const std::string reason = unsupportedEncodingReason(c.source);
    EXPECT_EQ(!reason.empty(), c.refused) << name;
    if (c.refused) {
      EXPECT_EQ(reason, std::string(encodingName(c.encoding)) +
                            " text, by its byte order mark; vbfmt formats only 8-bit text and UTF-8");
    }
  }
  EXPECT_EQ(encodingName(MarkedEncoding::kUtf16BigEndian), "UTF-16BE");
  EXPECT_EQ(encodingName(MarkedEncoding::kNone), "");
}

// `text`, code points of at most 21 bits, in UTF-16 (`unit` 2; surrogate
// pairs are not needed here) or UTF-32 (`unit` 4), little- or big-endian.
std::string encoded(std::u32string_view text, int unit, bool bigEndian) {
  std::string bytes;
  for (const char32_t c : text) {
    for (int i = 0; i < unit; ++i) {
      const int shift = 8 * (bigEndian ? unit - 1 - i : i);
      bytes += static_cast<char>((static_cast<std::uint32_t>(c) >> shift) & 0xFF);
    }
  }
  return bytes;
}

std::string utf16le(std::u32string_view text) { return encoded(text, 2, false); }
std::string utf16be(std::u32string_view text) { return encoded(text, 2, true); }
std::string utf32le(std::u32string_view text) { return encoded(text, 4, false); }
std::string utf32be(std::u32string_view text) { return encoded(text, 4, true); }

// 8-bit bytes read as code points (Latin-1).
std::u32string widened(std::string_view bytes) {
  std::u32string text;
  for (const char c : bytes) text += static_cast<char32_t>(static_cast<unsigned char>(c));
  return text;
}

constexpr std::u32string_view kModule = U"Sub A()\r\n  x = 1\r\nEnd Sub\r\n";

TEST(EncodingByShapeTest, NulBetweenTheCharactersTellsUtf16AndUtf32) {
  // Bytes that look random, with NUL as often as any other byte.
  std::string junk;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 8192; ++i) {
    seed = seed * 1103515245 + 12345;
    junk += static_cast<char>(seed >> 24);
  }
  const std::string ascii(kShapeSample, 'x');
  const struct {
    std::string source;
    MarkedEncoding encoding;
  } cases[] = {
      {utf16le(kModule), MarkedEncoding::kUtf16LittleEndian},
      {utf16be(kModule), MarkedEncoding::kUtf16BigEndian},
      {utf32le(kModule), MarkedEncoding::kUtf32LittleEndian},
      {utf32be(kModule), MarkedEncoding::kUtf32BigEndian},
      // Characters whose bytes are LF, TAB and a blank, which formatting
      // would take for line ends and indentation.
      {utf16le(U"s = \"\u0A20\u090A\"\r\n"), MarkedEncoding::kUtf16LittleEndian},
      {utf16be(U"s = \"\u0A20\u090A\"\r\n"), MarkedEncoding::kUtf16BigEndian},
      // U+0000 in a string puts NUL at offsets 10 and 11 in UTF-16LE, as
      // UTF-32LE has them: still not UTF-32.
      {utf16le(U"x = \"\0\"\r\n"sv), MarkedEncoding::kUtf16LittleEndian},
      // U+4E00 has a NUL low byte, at the offsets where the characters
      // below U+0100 have none.
      {utf16le(U"Sub A()\r\n  s = \"\u4E00\u4E00\"\r\nEnd Sub\r\n"), MarkedEncoding::kUtf16LittleEndian},
      {utf32le(U"Sub A()\r\n  s = \"\u4E00\u4E00\"\r\nEnd Sub\r\n"), MarkedEncoding::kUtf32LittleEndian},
      // Cyrillic comments between the code: more than half the characters
      // are still below U+0100.
      {utf16le(U"' \u041F\u0440\u0438\u043C\u0435\u0440\r\nSub A()\r\nEnd Sub\r\n"),
       MarkedEncoding::kUtf16LittleEndian},
      // One character.
      {"A\0"s, MarkedEncoding::kUtf16LittleEndian},
      {"\0A"s, MarkedEncoding::kUtf16BigEndian},
      {"A\0\0\0"s, MarkedEncoding::kUtf32LittleEndian},
      {"\0\0\0A"s, MarkedEncoding::kUtf32BigEndian},
      // An odd byte at the end, as a line end appended to UTF-16 leaves.
      {utf16le(kModule) + "\n", MarkedEncoding::kUtf16LittleEndian},
      // 8-bit text, NUL bytes in a string too.
      {"", MarkedEncoding::kNone},
      {"\0"s, MarkedEncoding::kNone},
      {"A", MarkedEncoding::kNone},
      {"\0\0"s, MarkedEncoding::kNone},
      {"\0\0\0\0"s, MarkedEncoding::kNone},
      {"x = \"\0\"\r\n"s, MarkedEncoding::kNone},
      {"Sub A()\r\n  s = \"\0\0\0\0\"\r\n  t = \"a\0b\0c\0\"\r\nEnd Sub\r\n"s, MarkedEncoding::kNone},
      {"x = \"\xE0\xA8\xA0\"\r\n", MarkedEncoding::kNone},  // U+0A20 in UTF-8
      {junk, MarkedEncoding::kNone},
      {std::string(100, '\0') + "Sub A()\r\nEnd Sub\r\n", MarkedEncoding::kNone},
      // Only the first kShapeSample bytes are looked at.
      {ascii + utf16le(kModule), MarkedEncoding::kNone},
      {utf16le(widened(ascii)) + ascii, MarkedEncoding::kUtf16LittleEndian},
  };
  for (const auto& c : cases) {
    const std::string name = testing::PrintToString(c.source.substr(0, 64));
    EXPECT_EQ(markedEncoding(c.source), MarkedEncoding::kNone) << name;
    EXPECT_EQ(encodingByShape(c.source), c.encoding) << name;
    const std::string reason = unsupportedEncodingReason(c.source);
    if (c.encoding == MarkedEncoding::kNone) {
      EXPECT_EQ(reason, "") << name;
    } else {
      EXPECT_EQ(reason, std::string(encodingName(c.encoding)) +
                            " text, by the NUL bytes in its characters; vbfmt formats only 8-bit text and UTF-8");
    }
  }
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The golden files of the tests, and the collection of real code beside
// the repository (or where VBINDENT_VBCODE says) when there is one; with
// VBINDENT_REQUIRE_VBCODE=1, there must be one.
std::vector<std::filesystem::path> realFiles() {
  std::vector<std::filesystem::path> folders = {VBINDENT_TESTS_DIR "/golden", VBINDENT_TESTS_DIR "/golden-vbfmt"};
  const char* chosen = std::getenv("VBINDENT_VBCODE");
  const std::filesystem::path collection = chosen != nullptr ? chosen : VBINDENT_DEFAULT_VBCODE;
  const char* required = std::getenv("VBINDENT_REQUIRE_VBCODE");
  if (std::filesystem::is_directory(collection)) {
    folders.push_back(collection);
  } else if (required != nullptr && std::string_view(required) == "1") {
    ADD_FAILURE() << "no collection of real code in " << collection;
  }
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& folder : folders) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  return files;
}

TEST(EncodingByShapeTest, RealCodeIsNeverRefusedAndToldInUtf16AndUtf32) {
  const std::vector<std::filesystem::path> files = realFiles();
  EXPECT_GE(files.size(), 20U);
  for (const std::filesystem::path& path : files) {
    const std::string bytes = fileBytes(path);
    EXPECT_EQ(unsupportedEncodingReason(bytes), "") << path;
    if (bytes.empty() || markedEncoding(bytes) != MarkedEncoding::kNone) continue;
    const std::u32string text = widened(bytes);
    EXPECT_EQ(encodingByShape(utf16le(text)), MarkedEncoding::kUtf16LittleEndian) << path;
    EXPECT_EQ(encodingByShape(utf16be(text)), MarkedEncoding::kUtf16BigEndian) << path;
    EXPECT_EQ(encodingByShape(utf32le(text)), MarkedEncoding::kUtf32LittleEndian) << path;
    EXPECT_EQ(encodingByShape(utf32be(text)), MarkedEncoding::kUtf32BigEndian) << path;
  }
}

}  // namespace

}  // namespace vbfmt
