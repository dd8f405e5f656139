// A VBA project keeps its text in the code page its dir stream names
// (Windows code page numbers); people, file names and git want UTF-8.
#ifndef VBINDENT_OFFICE_CODEPAGE_H_
#define VBINDENT_OFFICE_CODEPAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace office {

// `text` converted from the Windows code page `codePage` (0: none given,
// taken as 1252) to UTF-8, as is: line ends and all. A byte the code page
// does not map, or a character cut short at the end, becomes U+FFFD.
// Empty, with `failure` set to one line, if the code page is unknown to
// the system's conversion.
std::string utf8FromCodePage(std::string_view text, std::uint16_t codePage, std::string& failure);

}  // namespace office

#endif  // VBINDENT_OFFICE_CODEPAGE_H_
