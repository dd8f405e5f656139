// A document formatted as vbfmt formats a file.
#include "vbfmt/document.h"

#include <string>
#include <utility>

#include "vbfmt/encoding.h"
#include "vbfmt/infer.h"

Style documentStyle(std::string_view source, const Settings& settings) {
  const Style style = styleOf(settings);
  return settings.keepFileStyle.value_or(false) ? fileStyle(source, style) : style;
}

void formatDocument(std::string_view source, const Settings& settings, bool force, FormatResult& result) {
  std::string refusal = unsupportedEncodingReason(source);
  if (refusal.empty()) {
    formatSource(source, documentStyle(source, settings), force, result);
    return;
  }
  result.text.assign(source);
  result.faults.clear();
  result.internalError = false;
  result.lineEndFault.reset();
  result.refusal = std::move(refusal);
}
