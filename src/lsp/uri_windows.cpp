// File URIs, with Windows' own calls: file:///C:/Users/M%C3%B3dulo1.bas is
// C:\Users\Módulo1.bas, and file://server/share/x.bas a file on a share.
#include <shlwapi.h>
#include <windows.h>

#include <string_view>

#include "common/text.h"
#include "common/utf16.h"
#include "lsp/uri.h"

namespace vbfmt {

using common::equalsIgnoringCase;
using common::startsWithIgnoringCase;
using common::toUtf16;
using common::toUtf8;

std::optional<std::string> pathOfUri(const std::string& uri) {
  // A NUL, plain or escaped, would cut the path short.
  if (uri.find('\0') != std::string::npos || uri.find("%00") != std::string::npos) return std::nullopt;
  if (!equalsIgnoringCase(std::string_view(uri).substr(0, 5), "file:")) return std::nullopt;
  // FILE:///C:/x and file://localhost/C:/x name the file file:///C:/x
  // does; Windows is given that spelling, which each of its versions reads.
  std::string_view rest = std::string_view(uri).substr(5);
  const bool localhost = startsWithIgnoringCase(rest, "//localhost/");
  if (localhost) rest.remove_prefix(std::string_view("//localhost").size());
  const std::string plain = std::string(localhost ? "file://" : "file:") + std::string(rest);
  std::wstring path(std::size_t{32768}, L'\0');
  auto length = static_cast<DWORD>(path.size());
  if (PathCreateFromUrlW(toUtf16(plain).c_str(), path.data(), &length, 0) != S_OK) return std::nullopt;
  path.resize(length);
  return toUtf8(path);
}

}  // namespace vbfmt
