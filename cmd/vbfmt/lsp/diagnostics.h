// The faults of a document's block structure as diagnostics: each an
// error on the line where it is found, in the words of the command line,
// pointing at the line that opened the block it is about.
#ifndef VBINDENT_CMD_VBFMT_LSP_DIAGNOSTICS_H_
#define VBINDENT_CMD_VBFMT_LSP_DIAGNOSTICS_H_

#include <string>

#include "lsp/document.h"
#include "lsp/protocol.h"

// The diagnostics of the document `uri` names, as an array.
Json diagnosticsOf(const TextDocument& document, const std::string& uri, PositionEncoding encoding);

#endif  // VBINDENT_CMD_VBFMT_LSP_DIAGNOSTICS_H_
