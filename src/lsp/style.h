// The style a document is formatted in, from every place that may set it:
// the editor's formatting options, the settings the client sends under the
// .editorconfig key names, and the .editorconfig files above the document,
// which win, so that the editor agrees with vbfmt --check.
#ifndef VBINDENT_LSP_STYLE_H_
#define VBINDENT_LSP_STYLE_H_

#include <optional>
#include <string>
#include <vector>

#include "lsp/protocol.h"
#include "lsp/uri.h"
#include "vbfmt/settings.h"

namespace vbfmt {

// Settings from a client's JSON: `settings` itself, or its member "vbfmt"
// and that member's "style", whichever is the innermost object there,
// holding .editorconfig keys with strings, numbers or booleans. Adds a
// line to `problems` for each value vbfmt cannot use.
Settings clientSettings(const Json& settings, std::vector<std::string>& problems);

// Settings from a formatting request's options: tabSize and insertSpaces.
Settings requestSettings(const Json& options);

// The settings for the document at `path` (none for a document that is no
// file): `request` under `client` under what the .editorconfig files above
// it say. Throws a RequestError (request failed) if one of those cannot be
// read or gives a value vbfmt cannot use.
Settings documentSettings(const std::optional<std::string>& path, const Settings& client, const Settings& request);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_STYLE_H_
