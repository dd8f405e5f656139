// Ways about a document: the ranges an editor folds and the outline of its
// declarations, both from the library's outline of the block grammar.
#ifndef VBINDENT_CMD_VBFMT_LSP_NAVIGATION_H_
#define VBINDENT_CMD_VBFMT_LSP_NAVIGATION_H_

#include "lsp/document.h"
#include "lsp/protocol.h"

// The folding ranges of `document`, as an array.
Json foldingRanges(const TextDocument& document);

// The document symbols of `document`, as an array: procedures, Type and
// Enum with their members, Declare statements, events.
Json documentSymbols(const TextDocument& document, PositionEncoding encoding);

#endif  // VBINDENT_CMD_VBFMT_LSP_NAVIGATION_H_
