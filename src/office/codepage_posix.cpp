// Text of a VBA project, in its code page, as UTF-8, through iconv.
#include <iconv.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "office/codepage.h"

namespace office {

namespace {

// The iconv name of the Windows code page `codePage`.
std::string iconvName(std::uint16_t codePage) {
  switch (codePage) {
    case 0:  // none given: what Office writes in the West
      return "CP1252";
    case 65001:
      return "UTF-8";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 51932:
      return "EUC-JP";
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    default:
      if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
      return "CP" + std::to_string(codePage);
  }
}

// Another name for the code pages that some iconv knows only by one:
// musl's (emscripten's, which the playground page converts with) lacks
// CP932, CP936 and CP874, and has Shift_JIS, GBK and TIS-620, the nearest
// it holds. Empty for the others.
std::string_view otherIconvName(std::uint16_t codePage) {
  switch (codePage) {
    case 932:
      return "SHIFT_JIS";
    case 936:
      return "GBK";
    case 874:
      return "TIS-620";
    default:
      return {};
  }
}

}  // namespace

std::string utf8FromCodePage(std::string_view text, std::uint16_t codePage, std::string& failure) {
  iconv_t converter = iconv_open("UTF-8", iconvName(codePage).c_str());
  // iconv_open says it failed with (iconv_t)-1; then the other name, if any.
  if (const std::string_view other = otherIconvName(codePage);
      converter == reinterpret_cast<iconv_t>(-1) && !other.empty()) {  // NOLINT(performance-no-int-to-ptr)
    converter = iconv_open("UTF-8", std::string(other).c_str());
  }
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    failure = "code page " + std::to_string(codePage) + " cannot be converted to UTF-8";
    return {};
  }
  std::string out;
  std::array<char, 4096> buffer{};
  // iconv's interface takes non-const input.
  std::string input(text);
  char* in = input.data();
  std::size_t left = input.size();
  while (left > 0) {
    char* to = buffer.data();
    std::size_t room = buffer.size();
    const std::size_t done = iconv(converter, &in, &left, &to, &room);
    out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte the code page does not map, or a character cut short at the end.
    out.append("\xEF\xBF\xBD");
    ++in;
    --left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return out;
}

}  // namespace office
