// What vbfmt finds on a document's lines, as diagnostics.
#include "lsp/diagnostics.h"

#include <vector>

#include "vbfmt/document.h"

namespace vbfmt {

namespace {

constexpr int kError = 1;

// The range of the text of line `line`, without the blanks around it.
Json lineRange(const TextDocument& document, const LfLines& lines, std::size_t line, PositionEncoding encoding) {
  return rangeJson(document.positionOf(lines.contentStart(line), encoding),
                   document.positionOf(lines.contentEnd(line), encoding));
}

}  // namespace

Json diagnosticsOf(const TextDocument& document, const std::string& uri, const Settings& settings,
                   PositionEncoding encoding) {
  const std::vector<vbfmt::Diagnostic> found = vbfmt::diagnosticsOf(vbfmt::SourceText(document.text()), settings);
  Json diagnostics = Json::array();
  if (found.empty()) return diagnostics;
  const LfLines lines(document.text());
  for (const vbfmt::Diagnostic& fault : found) {
    // What concerns the whole text is told when it is formatted.
    if (fault.line == 0) continue;
    Json diagnostic = {
        {"range", lineRange(document, lines, fault.line, encoding)},
        {"severity", kError},
        {"source", "vbfmt"},
        {"message", fault.message},
    };
    if (fault.opened != 0) {
      const Json location = {{"uri", uri}, {"range", lineRange(document, lines, fault.opened, encoding)}};
      diagnostic["relatedInformation"] = Json::array({{{"location", location}, {"message", "the block opened here"}}});
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}

}  // namespace vbfmt
