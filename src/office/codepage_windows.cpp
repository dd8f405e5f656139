// Text of a VBA project, in its code page, as UTF-8, through Windows' own
// conversion.
#include <windows.h>

#include <climits>

#include "common/utf16.h"
#include "office/codepage.h"

namespace office {
namespace {

std::string unconvertible(std::uint16_t codePage) {
  return "code page " + std::to_string(codePage) + " cannot be converted to UTF-8";
}

}  // namespace

std::string utf8FromCodePage(std::string_view text, std::uint16_t codePage, std::string& failure) {
  const UINT page = codePage == 0 ? 1252 : codePage;  // none given: what Office writes in the West
  if (IsValidCodePage(page) == 0) {
    failure = unconvertible(codePage);
    return {};
  }
  if (text.empty()) return {};
  // The call takes an int length; the reader's limits keep a text far below.
  if (text.size() > INT_MAX) {
    failure = "a text of " + std::to_string(text.size()) + " bytes is too long to convert";
    return {};
  }
  // Without MB_ERR_INVALID_CHARS, a byte the code page does not map becomes
  // U+FFFD, or the character Windows maps it to.
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(page, 0, text.data(), length, nullptr, 0);
  if (wide <= 0) {
    failure = unconvertible(codePage);
    return {};
  }
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(page, 0, text.data(), length, utf16.data(), wide);
  return common::toUtf8(utf16);
}

}  // namespace office
