// The encoding a source starts in by its byte order mark, and the reason
// vbfmt gives for refusing text that is not 8-bit.
#include "vbfmt/encoding.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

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
      EXPECT_TRUE(reason.starts_with(std::string(encodingName(c.encoding)) + " text")) << reason;
      EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
  }
  EXPECT_EQ(encodingName(MarkedEncoding::kUtf16BigEndian), "UTF-16BE");
  EXPECT_EQ(encodingName(MarkedEncoding::kNone), "");
}

}  // namespace
