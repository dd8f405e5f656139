// Fuzz target: formatSource on arbitrary bytes, in a style picked by the
// first byte. Checks that the result differs from the input in blanks only
// (same lines, same line ends; also when the check is taken up again part
// way), that the formatter never reports breaking that promise itself, and
// that formatting settles: formatting the result again changes nothing,
// also when the style is the file's own (--keep-file-style).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "vbfmt/indent.h"
#include "vbfmt/infer.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "formatSource: %s\n", what);
    std::abort();
  }
}

// A style from the bits of `bits`, so that the fuzzer explores them all.
Style styleFrom(std::uint8_t bits) {
  Style style;
  style.indentWidth = 1 + (bits & 3) * 2;
  style.tabWidth = style.indentWidth;
  style.useTabs = (bits & 4) != 0;
  style.indentCase = (bits & 8) != 0;
  style.indentProcedureBody = (bits & 16) != 0;
  style.indentWith = (bits & 32) != 0;
  style.directives = static_cast<DirectiveStyle>((bits >> 6) % 3);
  return style;
}

void checkSettles(std::string_view source, const Style& style, bool force) {
  const FormatResult once = formatSource(source, style, force);
  check(!once.internalError, "reported an internal error");
  check(differsOnlyInBlanks(source, once.text), "changed more than blanks");
  // The same check, taken up again after part of the text, as it is when
  // it follows a large file being written.
  BlankCheck resumed(source);
  resumed.advance(std::string_view(once.text).substr(0, once.text.size() / 2), false);
  resumed.advance(once.text, true);
  check(resumed.holds(), "the check taken up again disagrees");
  if (!force) {
    check(once.faults.empty() || once.text == source, "a file with faults changed without force");
  }
  const FormatResult twice = formatSource(once.text, style, force);
  check(twice.text == once.text, "formatting twice changed the result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view source(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Style style = styleFrom(data[0]);
  checkSettles(source, style, false);
  checkSettles(source, style, true);

  // --keep-file-style: the style of the file itself.
  StyleTally own;
  own.add(source);
  const Style kept = own.best(style);
  const FormatResult once = formatSource(source, kept, false);
  StyleTally after;
  after.add(once.text);
  check(formatSource(once.text, after.best(style), false).text == once.text,
        "formatting twice in the file's own style changed the result");
  return 0;
}
