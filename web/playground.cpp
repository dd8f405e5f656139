// The playground page's glue over vbfmt's library.
#include "playground.h"

#include "common/text.h"
#include "office/lines.h"
#include "office/reader.h"
#include "vbfmt/diff.h"
#include "vbfmt/document.h"
#include "vbfmt/infer.h"

namespace vbfmt {

char* Playground::sourceRoom(std::size_t size) {
  // A resize keeps the old bytes up to the new size, so the caller must overwrite all `size` of
  // them. It may also move the buffer, which ends the use of any pointer returned earlier.
  source_.resize(size);
  return source_.data();
}

const vbfmt::Outcome& Playground::format(bool force) {
  vbfmt::formatFile(vbfmt::SourceText(source_), settings_, force, outcome_);
  return outcome_;
}

Inference Playground::infer() const {
  Inference inference;
  const SourceText source(source_);
  inference.refusal = source.refusal;
  // A refused text stops here, before the tally sees it, so lines and kept stay 0 and settings
  // stays empty.
  if (!inference.refusal.empty()) return inference;
  StyleTally tally;
  inference.faults = tally.add(source);
  if (!inference.faults.empty()) return inference;
  const Style style = tally.inferred(styleOf(settings_));
  inference.lines = tally.lines();
  // The count is taken against the style just inferred, so it has to follow the call to inferred.
  inference.kept = tally.kept(style);
  inference.settings = editorConfigLines(style);
  return inference;
}

// Compares the current source_ with the stored outcome_, so format must run after the room is
// refilled, or the diff pairs the new text with an earlier result.
std::string Playground::diff(std::string_view name) const { return unifiedDiff(name, source_, outcome_.text); }

namespace {

std::string kindName(office::ModuleKind kind) {
  switch (kind) {
    case office::ModuleKind::kStandard:
      return "standard";
    case office::ModuleKind::kClass:
      return "class";
    case office::ModuleKind::kDocument:
      return "document";
    case office::ModuleKind::kForm:
      return "form";
  }
  return "standard";
}

}  // namespace

ShownDocument Playground::readDocument(std::string_view name, std::string_view bytes, bool force) const {
  ShownDocument shown;
  const office::Reading reading = office::readProject(bytes);
  if (reading.error) {
    shown.refusal = reading.error->message;
    return shown;
  }
  shown.noProject = reading.project.noProjectReason;
  const std::uint16_t codePage = reading.project.codePage;
  // A local outcome, reused for each module, leaves outcome_ alone, so reading an Office document
  // does not disturb what diff reports.
  vbfmt::Outcome outcome;
  for (const office::Module& module : reading.project.modules) {
    ShownModule item;
    const std::string fileName = module.name + std::string(office::moduleExtension(module.kind));
    item.name = common::oneLine(fileName);
    item.kind = kindName(module.kind);
    vbfmt::formatFile(vbfmt::SourceText(module.source), settings_, force, outcome);
    // Both conversions report into this one string, so a single check after them covers the stored
    // and the formatted text.
    std::string failure;
    item.text = office::utf8Lines(module.source, codePage, failure);
    item.formatted = office::utf8Lines(outcome.text, codePage, failure);
    if (!failure.empty()) {
      // The project's code page is one the conversion lacks: the document
      // is refused whole, as --textconv refuses it.
      shown.modules.clear();
      shown.refusal = failure;
      return shown;
    }
    item.diagnostics = std::move(outcome.diagnostics);
    for (Diagnostic& diagnostic : item.diagnostics) {
      if (diagnostic.line != 0) diagnostic.message += office::editorLineNote(module.source, diagnostic.line);
    }
    item.diff = unifiedDiff(std::string(name) + "/" + fileName, item.text, item.formatted);
    shown.modules.push_back(std::move(item));
  }
  return shown;
}

std::string Playground::editorConfigSection() const {
  std::string section(kSourceFilesSection);
  section += '\n';
  section += editorConfigLines(styleOf(settings_));
  // An unset option counts as false, so the line is written only when the setting is explicitly
  // true.
  if (settings_.keepFileStyle.value_or(false)) section += "vbfmt_keep_file_style = true\n";
  return section;
}

}  // namespace vbfmt
