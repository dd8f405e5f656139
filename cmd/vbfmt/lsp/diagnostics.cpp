// The faults of a document's block structure as diagnostics.
#include "lsp/diagnostics.h"

#include <vector>

#include "vbfmt/place.h"

namespace {

// Severity 1 is Error in the Language Server Protocol.
constexpr int kError = 1;

// The range of the text of line `line`, without the blanks around it.
Json lineRange(const TextDocument& document, const LfLines& lines, std::size_t line, PositionEncoding encoding) {
  return rangeJson(document.positionOf(lines.contentStart(line), encoding),
                   document.positionOf(lines.contentEnd(line), encoding));
}

}  // namespace

// Each fault becomes one diagnostic, in the order faultsOf gives them; both ranges are counted in
// `encoding`.
Json diagnosticsOf(const TextDocument& document, const std::string& uri, PositionEncoding encoding) {
  const std::vector<Fault> faults = faultsOf(document.text());
  Json diagnostics = Json::array();
  // Without faults the result is an empty array, not null, and the line table is never built.
  if (faults.empty()) return diagnostics;
  const LfLines lines(document.text());
  for (const Fault& fault : faults) {
    Json diagnostic = {
        {"range", lineRange(document, lines, fault.line, encoding)},
        {"severity", kError},
        {"source", "vbfmt"},
        {"message", fault.message},
    };
    // An `opened` of 0 means the fault has no opening line to show, so the diagnostic goes out
    // without relatedInformation.
    if (fault.opened != 0) {
      const Json location = {{"uri", uri}, {"range", lineRange(document, lines, fault.opened, encoding)}};
      // The location repeats `uri` because the protocol lets related information point into other
      // documents; here it is the same one.
      diagnostic["relatedInformation"] = Json::array({{{"location", location}, {"message", "the block opened here"}}});
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}
