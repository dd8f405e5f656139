// The house style of the source formatter.
#include "vbfmt/style.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vbfmt {

// Turns a line's nesting into a column and a column into blanks, and converts style settings to
// and from names and line ends. columnOf adds up the levels that the style lets count, and
// appendIndent writes a width as tabs and spaces. The functions share only constant tables, so
// they need no order of calls.
std::size_t columnOf(const Nesting& nesting, Placement placement, const Style& style) {
  if (placement == Placement::kColumnOne) return 0;
  if (placement == Placement::kDirective && style.directives == DirectiveStyle::kColumnOne) return 0;
  std::size_t level = nesting.blocks;
  if (style.indentProcedureBody) level += nesting.procedures;
  if (style.indentWith) level += nesting.withs;
  if (style.indentCase) level += nesting.cases;
  if (style.directives == DirectiveStyle::kIndent) level += nesting.directives;
  // The cap comes before the product: 120 levels of 4 columns give 400, not 480.
  return std::min(level, kMaxLevel) * style.indentWidth;
}

void appendIndent(std::string& out, std::size_t columns, const Style& style) {
  if (style.useTabs) {
    // Needs a tabWidth above zero. With 4, 10 columns become two tabs, and the remainder leaves
    // two spaces.
    out.append(columns / style.tabWidth, '\t');
    columns %= style.tabWidth;
  }
  out.append(columns, ' ');
}

namespace {

constexpr std::array<std::pair<std::string_view, DirectiveStyle>, 3> kDirectiveStyles = {{
    {"indent", DirectiveStyle::kIndent},
    {"flat", DirectiveStyle::kFlat},
    {"column1", DirectiveStyle::kColumnOne},
}};

}  // namespace

std::optional<DirectiveStyle> parseDirectiveStyle(std::string_view name) {
  for (const auto& [text, directives] : kDirectiveStyles) {
    if (name == text) return directives;
  }
  return std::nullopt;
}

std::string_view directiveStyleName(DirectiveStyle directives) {
  for (const auto& [text, style] : kDirectiveStyles) {
    if (style == directives) return text;
  }
  return {};
}

// An end of line that sets one is the kind of line end it sets, one on.
static_assert(static_cast<int>(EndOfLine::kLf) == 1 + static_cast<int>(LineEnd::kLf) &&
              static_cast<int>(EndOfLine::kCrLf) == 1 + static_cast<int>(LineEnd::kCrLf) &&
              static_cast<int>(EndOfLine::kCr) == 1 + static_cast<int>(LineEnd::kCr));

std::optional<LineEnd> lineEndOf(EndOfLine endOfLine) {
  if (endOfLine == EndOfLine::kKeep) return std::nullopt;
  // kKeep, which is 0, has returned already, so the subtraction cannot wrap; the static_assert
  // above keeps the two enums one apart.
  return static_cast<LineEnd>(static_cast<unsigned char>(endOfLine) - 1);
}

EndOfLine endOfLineOf(LineEnd end) { return static_cast<EndOfLine>(static_cast<unsigned char>(end) + 1); }

}  // namespace vbfmt
