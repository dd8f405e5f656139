// File URIs, with Debian's liburiparser.
#include <uriparser/Uri.h>

#include "common/text.h"
#include "lsp/uri.h"

namespace vbfmt {

using common::equalsIgnoringCase;

std::optional<std::string> pathOfUri(const std::string& uri) {
  // A NUL, plain or escaped, would cut the path short.
  if (uri.find('\0') != std::string::npos || uri.find("%00") != std::string::npos) return std::nullopt;
  UriUriA parsed;
  const char* errorAt = nullptr;
  if (uriParseSingleUriA(&parsed, uri.c_str(), &errorAt) != URI_SUCCESS) return std::nullopt;
  auto text = [](const UriTextRangeA& range) {
    return range.first == nullptr
               ? std::string_view()
               : std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first));
  };
  const bool isFile = equalsIgnoringCase(text(parsed.scheme), "file");
  const std::string_view host = text(parsed.hostText);
  const bool local = host.empty() || equalsIgnoringCase(host, "localhost");
  uriFreeUriMembersA(&parsed);
  if (!isFile || !local) return std::nullopt;
  // liburiparser reads the path only after "file://" in small letters and
  // with no host: file://localhost/x and FILE:///x are given to it as
  // file:///x, the file they name.
  const std::string_view afterScheme = std::string_view(uri).substr(5);
  const std::size_t pathStart = afterScheme.starts_with("//") ? afterScheme.find('/', 2) : 0;
  if (pathStart == std::string_view::npos) return std::nullopt;
  const std::string plain = "file://" + std::string(afterScheme.substr(pathStart));
  std::string path(plain.size() + 1, '\0');
  if (uriUriStringToUnixFilenameA(plain.c_str(), path.data()) != URI_SUCCESS) return std::nullopt;
  path.resize(path.find('\0'));
  if (!path.starts_with('/')) return std::nullopt;
  return path;
}

}  // namespace vbfmt
