// Line ends.
#include "vbfmt/lineend.h"

#include <algorithm>
#include <cstring>

// ---- Kinds of line end ------------------------------------------------------

namespace vbfmt {

namespace {

struct Kind {
  LineEnd end;
  std::string_view bytes;
  std::string_view name;
  std::string_view displayName;
};

constexpr std::array<Kind, kLineEndKinds> kKinds = {{
    {LineEnd::kLf, "\n", "lf", "LF"},
    {LineEnd::kCrLf, "\r\n", "crlf", "CR LF"},
    {LineEnd::kCr, "\r", "cr", "CR"},
}};

const Kind& kindInfo(LineEnd end) { return kKinds[static_cast<std::size_t>(end)]; }

}  // namespace

std::string_view bytesOf(LineEnd end) { return kindInfo(end).bytes; }

LineEnd kindOf(std::string_view end) {
  if (end.size() == 2) return LineEnd::kCrLf;
  return end == "\r" ? LineEnd::kCr : LineEnd::kLf;
}

std::string_view lineEndName(LineEnd end) { return kindInfo(end).name; }

std::optional<LineEnd> parseLineEnd(std::string_view name) {
  for (const Kind& kind : kKinds) {
    if (kind.name == name) return kind.end;
  }
  return std::nullopt;
}

std::string_view displayNameOf(LineEnd end) { return kindInfo(end).displayName; }

// ---- Where lines break ------------------------------------------------------

LineBreaks lineBreaksOf(std::string_view text) {
  if (std::memchr(text.data(), '\n', text.size()) != nullptr) return LineBreaks::kLf;
  return std::memchr(text.data(), '\r', text.size()) != nullptr ? LineBreaks::kCr : LineBreaks::kLf;
}

bool endsWithLineEnd(std::string_view text, LineBreaks breaks) {
  return text.ends_with(breaks == LineBreaks::kCr ? '\r' : '\n');
}

// ---- Counting ---------------------------------------------------------------

LineEndCounts countLineEnds(std::string_view text, LineBreaks breaks) {
  LineEndCounts counts;
  if (breaks == LineBreaks::kCr) {
    const auto crs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
    counts.of[static_cast<std::size_t>(LineEnd::kCr)] = crs;
    if (crs > 0) counts.last = LineEnd::kCr;
    return counts;
  }
  const char* const data = text.data();
  std::size_t at = 0;
  while (const auto* lf = static_cast<const char*>(std::memchr(data + at, '\n', text.size() - at))) {
    const auto offset = static_cast<std::size_t>(lf - data);
    const LineEnd kind = offset > 0 && data[offset - 1] == '\r' ? LineEnd::kCrLf : LineEnd::kLf;
    ++counts.of[static_cast<std::size_t>(kind)];
    counts.last = kind;
    at = offset + 1;
  }
  return counts;
}

LineEnd mostCommon(const LineEndCounts& counts) {
  if (!counts.last) return LineEnd::kLf;
  const std::size_t most = *std::max_element(counts.of.begin(), counts.of.end());
  if (counts.of[static_cast<std::size_t>(*counts.last)] == most) return *counts.last;
  return static_cast<LineEnd>(std::find(counts.of.begin(), counts.of.end(), most) - counts.of.begin());
}

// ---- CRs of the text ----------------------------------------------------------

std::size_t lineEndConflict(std::string_view text, LineBreaks breaks, std::optional<LineEnd> every,
                            std::optional<LineEnd> last) {
  // In a file of lone CRs no CR is text; and CR LF joins no CR of the text.
  if (breaks == LineBreaks::kCr) return 0;
  auto joins = [](std::optional<LineEnd> end, bool endsText) {
    return end == LineEnd::kCr || (end == LineEnd::kLf && endsText);
  };
  if (!joins(every, true) && !joins(last, true)) return 0;
  std::size_t lf = 0;  // the first LF at or after the CR looked at
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
    if (lf <= at) lf = text.find('\n', at);
    if (lf == at + 1) continue;  // the CR of a CR LF line end
    // A CR of the text, on a line that ends at that LF, or on the last
    // line; in a text written with CRs, any of them ends a line.
    const bool lastLine = lf == std::string_view::npos;
    const bool endsText = lastLine ? at + 1 == text.size() : lf == at + 2 && text[at + 1] == '\r';
    if (every == LineEnd::kCr || joins(lastLine ? last : every, endsText)) {
      const std::string_view before = text.substr(0, at);
      return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    }
  }
  return 0;
}

}  // namespace vbfmt
