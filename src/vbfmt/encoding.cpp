// The encoding a source file starts in, by its byte order mark.
#include "vbfmt/encoding.h"

#include <array>
#include <utility>

MarkedEncoding markedEncoding(std::string_view source) {
  // Longer marks first: UTF-32LE's starts with UTF-16LE's.
  constexpr std::array<std::pair<std::string_view, MarkedEncoding>, 5> kMarks = {{
      {std::string_view("\xFF\xFE\x00\x00", 4), MarkedEncoding::kUtf32LittleEndian},
      {std::string_view("\x00\x00\xFE\xFF", 4), MarkedEncoding::kUtf32BigEndian},
      {"\xEF\xBB\xBF", MarkedEncoding::kUtf8},
      {"\xFF\xFE", MarkedEncoding::kUtf16LittleEndian},
      {"\xFE\xFF", MarkedEncoding::kUtf16BigEndian},
  }};
  for (const auto& [mark, encoding] : kMarks) {
    if (source.starts_with(mark)) return encoding;
  }
  return MarkedEncoding::kNone;
}

std::string_view encodingName(MarkedEncoding encoding) {
  constexpr std::array<std::string_view, 6> kNames = {"", "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
  return kNames[static_cast<std::size_t>(encoding)];
}

std::string unsupportedEncodingReason(std::string_view source) {
  const MarkedEncoding encoding = markedEncoding(source);
  if (encoding == MarkedEncoding::kNone || encoding == MarkedEncoding::kUtf8) return {};
  return std::string(encodingName(encoding)) + " text, by its byte order mark; vbfmt formats only 8-bit text and UTF-8";
}
