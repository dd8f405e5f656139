// Windows only: names are UTF-8 in the programs and UTF-16 for the
// system's wide-character calls, which take names in every script.
#ifndef VBINDENT_COMMON_UTF16_H_
#define VBINDENT_COMMON_UTF16_H_

#include <string>
#include <string_view>

namespace common {

// `text`, UTF-8, as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring toUtf16(std::string_view text);

// `text`, UTF-16, as UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view text);

// Runs `program` (a main function) with the wide command line `argv`
// given to wmain, as UTF-8, and returns its status.
int runWithUtf8Arguments(int argc, wchar_t** argv, int (*program)(int, char**));

}  // namespace common

#endif  // VBINDENT_COMMON_UTF16_H_
