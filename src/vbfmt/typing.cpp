// Indentation while a line is being typed.
#include "vbfmt/typing.h"

#include "common/text.h"
#include "vbfmt/indent.h"

namespace vbfmt {

using common::countLeadingBlanks;
using common::withoutBlanks;

namespace {

// Stands for the statement that is yet to be typed on a blank line: a
// plain one, which opens and closes nothing.
constexpr std::string_view kStatementToCome = "x";

}  // namespace

std::string indentFromAbove(std::string_view above, std::string_view line, const Style& style) {
  const std::string_view content = withoutBlanks(line);
  std::string text;
  text.reserve(above.size() + line.size() + kStatementToCome.size());
  text.append(above).append(content.empty() ? kStatementToCome : line);
  // Only where the line goes counts: its line ends and the end of the
  // text stay as they are, so that the text still ends with the line.
  Style indentation = style;
  indentation.endOfLine = EndOfLine::kKeep;
  indentation.finalNewline = FinalNewline::kKeep;
  const FormatResult result = formatSource(SourceText(text), indentation, true);
  // The formatted text ends with the line, its content as it was.
  const std::size_t start = result.text.find_last_of('\n') + 1;  // npos + 1 == 0
  const std::string_view last = std::string_view(result.text).substr(start);
  return std::string(last.substr(0, countLeadingBlanks(last)));
}

}  // namespace vbfmt
