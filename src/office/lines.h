// A module's stored text as people read it: UTF-8 with LF line ends, and
// its lines counted as the VB editor counts them. Shared by vbfmt's command
// line and the playground page, so both show a module alike.
#ifndef VBINDENT_OFFICE_LINES_H_
#define VBINDENT_OFFICE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace office {

// `text` in the code page `codePage` as UTF-8 with LF line ends, ending
// in a line end unless empty. A byte the code page does not map becomes
// U+FFFD. Sets `failure` if the code page cannot be converted at all.
std::string utf8Lines(std::string_view text, std::uint16_t codePage, std::string& failure);

// For line `line` (from 1) of the module text `source`: " (line N in the
// VB editor)", N leaving out the Attribute lines before it, which the
// editor does not show.
std::string editorLineNote(std::string_view source, std::size_t line);

}  // namespace office

#endif  // VBINDENT_OFFICE_LINES_H_
