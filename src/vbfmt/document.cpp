// A document formatted as vbfmt formats a file, and every reason it is
// not, each message written here once.
#include "vbfmt/document.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "vbfmt/infer.h"
#include "vbfmt/place.h"

namespace vbfmt {

// Turns a source and its settings into formatted text, or the source as it was, with a diagnostic
// for each reason. formatFile settles the style, has formatSource write into the outcome's own
// buffer, then turns the faults of the result into diagnostics. diagnosticsOf settles the same
// style but asks faultsOf and lineEndFaultOf, so it writes no text. Both look at the source's
// refusal first and stop there, and both word their faults through the same helpers.
Style documentStyle(const SourceText& source, const Settings& settings) {
  const Style style = styleOf(settings);
  return settings.keepFileStyle.value_or(false) ? fileStyle(source, style) : style;
}

namespace {

constexpr std::string_view kInternalError = "internal error: the result would differ in more than blanks";
constexpr std::string_view kLeftUnchanged = "; left unchanged";

// Says nothing of the file being left unchanged, as the two messages below do, since under `force`
// a file with block faults may still be formatted.
Diagnostic blockFault(Fault fault) {
  return {DiagnosticKind::kBlockFault, fault.line, std::move(fault.message), fault.opened};
}

Diagnostic lineEndConflict(const Fault& fault) {
  return {DiagnosticKind::kLineEndConflict, fault.line, fault.message + std::string(kLeftUnchanged)};
}

Diagnostic internalError() {
  return {DiagnosticKind::kInternalError, 0, std::string(kInternalError) + std::string(kLeftUnchanged)};
}

}  // namespace

void formatFile(const SourceText& source, const Settings& settings, bool force, Outcome& outcome, Changes changes) {
  outcome.diagnostics.clear();
  outcome.changes.clear();
  if (!source.refusal.empty()) {
    outcome.text.assign(source.bytes);
    outcome.formatted = false;
    outcome.diagnostics.push_back({DiagnosticKind::kRefusedEncoding, 0, source.refusal});
    return;
  }
  // The pass writes into the outcome's own text, so its room is kept.
  FormatResult result;
  result.text.swap(outcome.text);
  formatSource(source, documentStyle(source, settings), force, result,
               changes == Changes::kListed ? LineMarks::kKept : LineMarks::kOmitted);
  outcome.text.swap(result.text);
  // Moving takes the messages out of the faults but leaves the vector its size, so the test of
  // result.faults.empty() below still counts them.
  for (Fault& fault : result.faults) outcome.diagnostics.push_back(blockFault(std::move(fault)));
  if (result.lineEndFault) outcome.diagnostics.push_back(lineEndConflict(*result.lineEndFault));
  if (result.internalError) outcome.diagnostics.push_back(internalError());
  outcome.formatted = !result.lineEndFault && !result.internalError && (force || result.faults.empty());
  if (outcome.formatted && changes == Changes::kListed) {
    outcome.changes = changesOf(source.bytes, outcome.text, result.marks);
  }
}

Outcome formatFile(const SourceText& source, const Settings& settings, bool force, Changes changes) {
  Outcome outcome;
  formatFile(source, settings, force, outcome, changes);
  return outcome;
}

std::vector<Diagnostic> diagnosticsOf(const SourceText& source, const Settings& settings) {
  std::vector<Diagnostic> diagnostics;
  if (!source.refusal.empty()) {
    diagnostics.push_back({DiagnosticKind::kRefusedEncoding, 0, source.refusal});
    return diagnostics;
  }
  for (Fault& fault : faultsOf(source)) diagnostics.push_back(blockFault(std::move(fault)));
  if (const std::optional<Fault> fault = lineEndFaultOf(source, documentStyle(source, settings))) {
    // The search relies on the block faults being in line order. The conflict goes after those of
    // its own line: with faults at 3, 7 and 9, one at 7 lands just before 9.
    const auto after = std::upper_bound(diagnostics.begin(), diagnostics.end(), fault->line,
                                        [](std::size_t line, const Diagnostic& d) { return line < d.line; });
    diagnostics.insert(after, lineEndConflict(*fault));
  }
  return diagnostics;
}

}  // namespace vbfmt
