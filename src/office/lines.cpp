// A module's stored text as people read it (see lines.h).
#include "office/lines.h"

#include "common/text.h"
#include "office/codepage.h"

namespace office {

namespace {

// The line ending at or after `at` in `text`: where its line end starts,
// and where the next line starts. A line ends at CR LF, LF or a lone CR.
struct LineSpan {
  std::size_t end;
  std::size_t next;
};

LineSpan lineAt(std::string_view text, std::size_t at) {
  const std::size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) return {text.size(), text.size()};
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return {end, end + 2};
  return {end, end + 1};
}

}  // namespace

std::string utf8Lines(std::string_view text, std::uint16_t codePage, std::string& failure) {
  const std::string converted = utf8FromCodePage(text, codePage, failure);
  std::string lines;
  lines.reserve(converted.size() + 1);
  for (std::size_t at = 0; at < converted.size();) {
    const LineSpan span = lineAt(converted, at);
    lines.append(converted, at, span.end - at).append("\n");
    at = span.next;
  }
  return lines;
}

std::string editorLineNote(std::string_view source, std::size_t line) {
  std::size_t hidden = 0;
  std::size_t at = 0;
  for (std::size_t number = 1; number < line && at < source.size(); ++number) {
    const LineSpan span = lineAt(source, at);
    if (common::startsWithIgnoringCase(source.substr(at, span.end - at), "attribute ")) ++hidden;
    at = span.next;
  }
  return " (line " + std::to_string(line - hidden) + " in the VB editor)";
}

}  // namespace office
