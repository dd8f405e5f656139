// Ways about a document: the ranges an editor folds and the outline of its
// declarations, both from the library's outline of the block grammar.
#ifndef VBINDENT_LSP_NAVIGATION_H_
#define VBINDENT_LSP_NAVIGATION_H_

#include <cstddef>

#include "lsp/document.h"
#include "lsp/protocol.h"

namespace vbfmt {

// The most folding ranges, and the most symbols (members counted), that a
// reply holds: the first ones in the document. An editor shows fewer (VS
// Code folds 5,000 ranges), and the reply stays some megabytes.
inline constexpr std::size_t kMaxOutlineItems = 100000;

// Writes the folding ranges of `document`, as an array.
void writeFoldingRanges(JsonWriter& out, const TextDocument& document);

// Writes the document symbols of `document`, as an array: procedures, Type
// and Enum with their members, Declare statements, events.
void writeDocumentSymbols(JsonWriter& out, const TextDocument& document, PositionEncoding encoding);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_NAVIGATION_H_
