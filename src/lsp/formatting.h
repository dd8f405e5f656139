// Formatting for the editor: the whole document, a range of lines, and
// the lines around a line end just typed, each as small text edits.
#ifndef VBINDENT_LSP_FORMATTING_H_
#define VBINDENT_LSP_FORMATTING_H_

#include "lsp/document.h"
#include "lsp/protocol.h"
#include "vbfmt/settings.h"

namespace vbfmt {

// Writes, as an array, the edits that format `document` as vbfmt formats
// the file, as the writer marks them while it writes: one for each line's
// leading blanks and one for its trailing blanks and line end, where they
// change; where very many lines change, one for each run of changed lines
// (see changesOf). None if its blocks do not balance.
void writeFormattingEdits(JsonWriter& out, const TextDocument& document, const Settings& settings,
                          PositionEncoding encoding);

// Writes the edits of writeFormattingEdits on the lines from `start` to
// `end` alone, with the levels the whole document gives them: one for a
// run of changed lines that reaches past them is cut to them (see
// changesWithin). A range that ends at the start of a line leaves that
// line out. None if a fault lies on those lines; faults elsewhere do not
// count.
void writeRangeFormattingEdits(JsonWriter& out, const TextDocument& document, const Settings& settings, Position start,
                               Position end, PositionEncoding encoding);

// The edits after a line end was typed at `position`, the start of the new
// line: the line before it re-indented, and the new line given the blanks
// where its statement belongs, both from the lines above alone.
Json onTypeEdits(const TextDocument& document, const Settings& settings, Position position, PositionEncoding encoding);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_FORMATTING_H_
