// The encoding a source file is in, by its byte order mark or its shape.
#include "vbfmt/encoding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vbfmt {

namespace {

// How many of the sampled bytes at offsets k mod 4 are NUL, out of how
// many there are, for k from 0 to 3.
struct NulColumns {
  std::array<std::size_t, 4> nuls{};
  std::array<std::size_t, 4> bytes{};

  explicit NulColumns(std::string_view sample) {
    std::size_t i = 0;
    for (; i + 4 <= sample.size(); i += 4) {
      for (std::size_t k = 0; k < 4; ++k) nuls[k] += sample[i + k] == '\0' ? 1 : 0;
    }
    for (std::size_t k = 0; i + k < sample.size(); ++k) nuls[k] += sample[i + k] == '\0' ? 1 : 0;
    for (std::size_t k = 0; k < 4; ++k) bytes[k] = (sample.size() + 3 - k) / 4;
  }

  // NUL in more than half the bytes at offsets `a` and `b` (mod 4) together.
  bool mostlyNul(std::size_t a, std::size_t b) const { return 2 * (nuls[a] + nuls[b]) > bytes[a] + bytes[b]; }

  // NUL in fewer than an eighth of them.
  bool rarelyNul(std::size_t a, std::size_t b) const { return 8 * (nuls[a] + nuls[b]) < bytes[a] + bytes[b]; }
};

}  // namespace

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

MarkedEncoding encodingByShape(std::string_view source) {
  const NulColumns columns(source.substr(0, std::min(source.size(), kShapeSample)));
  // UTF-32 first, each of its two NUL columns on its own: UTF-16LE has
  // NUL at most offsets 3 too, and at more than half of offsets 2 and 3
  // together once a U+0000 in a string puts one at offset 2.
  if (columns.mostlyNul(2, 2) && columns.mostlyNul(3, 3) && columns.rarelyNul(0, 0)) {
    return MarkedEncoding::kUtf32LittleEndian;
  }
  if (columns.mostlyNul(0, 0) && columns.mostlyNul(1, 1) && columns.rarelyNul(3, 3)) {
    return MarkedEncoding::kUtf32BigEndian;
  }
  if (columns.mostlyNul(1, 3) && columns.rarelyNul(0, 2)) return MarkedEncoding::kUtf16LittleEndian;
  if (columns.mostlyNul(0, 2) && columns.rarelyNul(1, 3)) return MarkedEncoding::kUtf16BigEndian;
  return MarkedEncoding::kNone;
}

std::string_view encodingName(MarkedEncoding encoding) {
  constexpr std::array<std::string_view, 6> kNames = {"", "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
  return kNames[static_cast<std::size_t>(encoding)];
}

std::string unsupportedEncodingReason(std::string_view source) {
  constexpr std::string_view kOnly = "; vbfmt formats only 8-bit text and UTF-8";
  const MarkedEncoding marked = markedEncoding(source);
  if (marked == MarkedEncoding::kUtf8) return {};
  if (marked != MarkedEncoding::kNone) {
    return std::string(encodingName(marked)).append(" text, by its byte order mark").append(kOnly);
  }
  const MarkedEncoding shaped = encodingByShape(source);
  if (shaped == MarkedEncoding::kNone) return {};
  return std::string(encodingName(shaped)).append(" text, by the NUL bytes in its characters").append(kOnly);
}

}  // namespace vbfmt
