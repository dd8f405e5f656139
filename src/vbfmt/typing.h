// Indentation while a line is being typed: where a line goes when only the
// lines above it are read, as in an editor before the blocks below are
// closed.
#ifndef VBINDENT_VBFMT_TYPING_H_
#define VBINDENT_VBFMT_TYPING_H_

#include <string>
#include <string_view>

#include "vbfmt/style.h"

namespace vbfmt {

// The blanks that `line`, a line without its line end, starts with in
// `style` when it follows `above`, the whole lines before it (each with its
// line end), and nothing follows it: the blocks still open are open, and
// faults are no matter. A blank line gets the blanks that a statement typed
// on it would get; a line of the designer header keeps its own.
// Precondition: the lines of `above` end at LF (or CR LF).
std::string indentFromAbove(std::string_view above, std::string_view line, const Style& style);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_TYPING_H_
