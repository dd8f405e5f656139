// What vbfmt finds on a document's lines as diagnostics: each an error on
// its line, in the words of the command line, a block fault pointing at
// the line that opened the block it is about.
#ifndef VBINDENT_LSP_DIAGNOSTICS_H_
#define VBINDENT_LSP_DIAGNOSTICS_H_

#include <string>

#include "lsp/document.h"
#include "lsp/protocol.h"
#include "vbfmt/settings.h"

namespace vbfmt {

// The diagnostics of the document `uri` names, formatted under `settings`,
// as an array: the block faults and a line-end conflict (see
// vbfmt::diagnosticsOf). A refusal of the whole text is the formatting
// requests' answer instead.
Json diagnosticsOf(const TextDocument& document, const std::string& uri, const Settings& settings,
                   PositionEncoding encoding);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_DIAGNOSTICS_H_
