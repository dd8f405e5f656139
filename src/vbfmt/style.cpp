// The house style of the source formatter.
#include "vbfmt/style.h"

#include <algorithm>
#include <array>
#include <utility>

std::size_t columnOf(const Nesting& nesting, Placement placement, const Style& style) {
  if (placement == Placement::kColumnOne) return 0;
  if (placement == Placement::kDirective && style.directives == DirectiveStyle::kColumnOne) return 0;
  std::size_t level = nesting.blocks;
  if (style.indentProcedureBody) level += nesting.procedures;
  if (style.indentWith) level += nesting.withs;
  if (style.indentCase) level += nesting.cases;
  if (style.directives == DirectiveStyle::kIndent) level += nesting.directives;
  return std::min(level, kMaxLevel) * style.indentWidth;
}

void appendIndent(std::string& out, std::size_t columns, const Style& style) {
  if (style.useTabs) {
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

std::string_view nameOf(DirectiveStyle directives) {
  for (const auto& [text, style] : kDirectiveStyles) {
    if (style == directives) return text;
  }
  return {};
}
