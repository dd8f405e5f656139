// Blank handling shared by the formatter: what counts as a space and how
// spaces are cut from the ends of a piece of text.
#ifndef VBINDENT_TEXT_H_
#define VBINDENT_TEXT_H_

#include <string_view>

// True only for the space byte 0x20. Tab, CR and every other byte are not
// spaces here: a tab at the end of a line is text the formatter keeps.
constexpr bool isSpace(char c) { return c == ' '; }

// Narrow `s` in place, past its leading (leftTrim) or trailing (rightTrim)
// run of spaces. The bytes `s` views are not touched.
void leftTrim(std::string_view& s);
void rightTrim(std::string_view& s);

// `s` without the spaces at either end; `s` itself is left as it is.
std::string_view trim(std::string_view s);

#endif  // VBINDENT_TEXT_H_
