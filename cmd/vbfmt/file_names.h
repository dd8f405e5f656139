// The names and bytes vbfmt gives meaning to, the same on every system:
// the names of Visual Basic source files, the paths its operands give, and
// the names and contents of its own temporary files.
#ifndef VBINDENT_CMD_VBFMT_FILE_NAMES_H_
#define VBINDENT_CMD_VBFMT_FILE_NAMES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vbfmt {

// The last part of `path`, after its last separator.
std::string_view lastPart(std::string_view path);

// True if `path` names a Visual Basic source file by its extension: .bas,
// .cls, .frm, .ctl, .dsr, .dob or .pag, in any letter case.
bool isSourceFileName(std::string_view path);

// True if `path` names an Office document by its extension (.xlsm, .docm,
// .pptm, .xls, .doc, ...), in any letter case.
bool isOfficeDocumentName(std::string_view path);

// The paths `operands` give, before a file reached twice is dropped: a
// file (of any name) or "-" as it is, a folder as the paths `walk` adds for
// it, in byte order, and nothing `excludes` matches (see files.h).
std::vector<std::string> pathsOfOperands(
    const std::vector<std::string>& operands, const std::vector<std::string>& excludes,
    const std::function<void(const std::string& folder, std::vector<std::string>& found)>& walk);

// A temporary file of vbfmt's is named ".NAME.vbfmt-XXXXXX": the name of
// the file it replaces (cut short if it is long), the mark, and six
// random letters or digits.
inline constexpr std::string_view kTemporaryMark = ".vbfmt-";
inline constexpr std::size_t kTemporaryRandom = 6;

// The name of the file that `name` is a temporary file for; empty if
// `name` is not ".NAME.vbfmt-XXXXXX".
std::string_view temporaryFor(std::string_view name);

// True if `temporary` is, but for blanks and line ends, the start of
// `source`: line by line the same content, each line with a line end of
// any kind (the last line of `source` too, which may lack one), and a last
// line cut short anywhere, if need be inside its line end. What a run
// writes for `source` is so at every moment, whatever line ends and
// trailing blanks its style asks for, so a temporary file that is so
// loses nothing if removed. Each is cut into lines as its own line ends
// say (see lineBreaksOf).
bool isFormattedStartOf(std::string_view temporary, std::string_view source);

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_FILE_NAMES_H_
