// The playground page's glue over vbfmt's library.
#include "playground.h"

#include "vbfmt/diff.h"
#include "vbfmt/document.h"
#include "vbfmt/infer.h"

namespace vbfmt {

char* Playground::sourceRoom(std::size_t size) {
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
  if (!inference.refusal.empty()) return inference;
  StyleTally tally;
  inference.faults = tally.add(source);
  if (!inference.faults.empty()) return inference;
  const Style style = tally.inferred(styleOf(settings_));
  inference.lines = tally.lines();
  inference.kept = tally.kept(style);
  inference.settings = editorConfigLines(style);
  return inference;
}

std::string Playground::diff(std::string_view name) const { return unifiedDiff(name, source_, outcome_.text); }

std::string Playground::editorConfigSection() const {
  std::string section(kSourceFilesSection);
  section += '\n';
  section += editorConfigLines(styleOf(settings_));
  if (settings_.keepFileStyle.value_or(false)) section += "vbfmt_keep_file_style = true\n";
  return section;
}

}  // namespace vbfmt
