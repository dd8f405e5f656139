// Fuzz target: formatAndMarkLine on one line of arbitrary bytes (no LF).
// Checks the mark's range and that only blanks were added or dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vbindent/format.h"

namespace {

std::string nonBlank(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t') kept.push_back(c);
  }
  return kept;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "formatAndMarkLine: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string_view::npos) return -1;  // not a line: keep it out of the corpus
  std::string text;
  const int mark = vbindent::formatAndMarkLine(line, text);
  check((mark & ~(vbindent::kKindMask | vbindent::kContinued)) == 0, "mark has bits beyond the kind and 0x80");
  check((mark & vbindent::kKindMask) <= vbindent::kMiddleOfBlock, "kind out of range");
  check(nonBlank(text) == nonBlank(line), "non-blank bytes changed");
  check(text.size() <= line.size() + 1, "line grew by more than a comment's space");
  return 0;
}
