// The files that the URIs of an editor's documents name.
#ifndef VBINDENT_LSP_URI_H_
#define VBINDENT_LSP_URI_H_

#include <optional>
#include <string>

namespace vbfmt {

// The path of the file a "file:" URI names, if it names one on this
// machine (on Windows, also one on a network share).
std::optional<std::string> pathOfUri(const std::string& uri);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_URI_H_
