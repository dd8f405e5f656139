// Fuzz target: formatSource on arbitrary bytes, in a style picked by the
// first two bytes. Checks that the result differs from the input only as
// the style allows (same lines, blanks and line ends as it says; also when
// the check is taken up again part way), that every line end and the end
// of the text are as the style asks, that the formatter never reports
// breaking that promise itself, and that formatting settles: formatting
// the result again changes nothing, also when the style is the file's own
// (--keep-file-style). Line ends that would join a CR of the text leave
// the input as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "vbfmt/check.h"
#include "vbfmt/indent.h"
#include "vbfmt/infer.h"
#include "vbfmt/lineend.h"

namespace vbfmt {

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "formatSource: %s\n", what);
    std::abort();
  }
}

// A style from the bits of `bits` and `ends`, so that the fuzzer explores
// them all.
Style styleFrom(std::uint8_t bits, std::uint8_t ends) {
  Style style;
  style.indentWidth = 1 + (bits & 3) * 2;
  style.tabWidth = style.indentWidth;
  style.useTabs = (bits & 4) != 0;
  style.indentCase = (bits & 8) != 0;
  style.indentProcedureBody = (bits & 16) != 0;
  style.indentWith = (bits & 32) != 0;
  style.directives = static_cast<DirectiveStyle>((bits >> 6) % 3);
  style.trailingBlanks = static_cast<TrailingBlanks>(ends % 3);
  style.endOfLine = static_cast<EndOfLine>(ends / 3 % 4);
  style.finalNewline = static_cast<FinalNewline>(ends / 12 % 3);
  return style;
}

// The line ends of `text` and its end are as `style` asks.
void checkLineEnds(std::string_view text, const Style& style) {
  const LineBreaks breaks = lineBreaksOf(text);
  if (const std::optional<LineEnd> end = lineEndOf(style.endOfLine)) {
    const LineEndCounts counts = countLineEnds(text, breaks);
    check(counts.of[static_cast<std::size_t>(*end)] == counts.total(), "a line end is not end_of_line's");
  }
  const bool empty = text.size() == byteOrderMarkSize(text);
  if (style.finalNewline == FinalNewline::kInsert) check(empty || endsWithLineEnd(text, breaks), "no final line end");
  if (style.finalNewline == FinalNewline::kRemove) check(!endsWithLineEnd(text, breaks), "a final line end");
}

void checkSettles(std::string_view source, const Style& style, bool force) {
  const SourceText read(source);
  const FormatResult once = formatSource(read, style, force);
  if (once.lineEndFault) {
    check(once.text == source, "a line end fault changed the text");
    return;
  }
  check(!once.internalError, "reported an internal error");
  if (!once.faults.empty() && !force) {
    check(once.text == source, "a file with faults changed without force");
    return;
  }
  const Allowance allowance = allowanceOf(read, style);
  check(differsOnlyInBlanks(source, once.text, allowance), "changed more than the style allows");
  // The same check, taken up again after part of the text, as it is when
  // it follows a large file being written.
  BlankCheck resumed(source, allowance);
  resumed.advance(std::string_view(once.text).substr(0, once.text.size() / 2), false);
  resumed.advance(once.text, true);
  check(resumed.holds(), "the check taken up again disagrees");
  checkLineEnds(once.text, style);
  const FormatResult twice = formatSource(SourceText(once.text), style, force);
  check(twice.text == once.text, "formatting twice changed the result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view source(reinterpret_cast<const char*>(data) + 2, size - 2);
  const Style style = styleFrom(data[0], data[1]);
  checkSettles(source, style, false);
  checkSettles(source, style, true);

  // --keep-file-style: the style of the file itself.
  const SourceText read(source);
  const FormatResult once = formatSource(read, fileStyle(read, style), false);
  const SourceText onceRead(once.text);
  check(formatSource(onceRead, fileStyle(onceRead, style), false).text == once.text,
        "formatting twice in the file's own style changed the result");
  return 0;
}

}  // namespace vbfmt
