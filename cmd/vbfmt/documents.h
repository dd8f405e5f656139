// Office documents on vbfmt's command line: telling them by their first
// bytes, the modules of their VBA projects named as files
// (DOCUMENT/NAME.EXT), the lines the VB editor shows, and the two runs of
// their own, --textconv (the modules as UTF-8 text, for git) and --extract
// (the modules as files).
#ifndef VBINDENT_CMD_VBFMT_DOCUMENTS_H_
#define VBINDENT_CMD_VBFMT_DOCUMENTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vbfmt {

// What -i says of a document.
inline constexpr std::string_view kDocumentsAreNotWritten = "writing Office documents is not supported";

// True if `bytes` begin as a zip package (PK\3\4) or a compound file
// (D0 CF 11 E0) do: the two shapes Office documents come in.
bool isOfficeDocumentStart(std::string_view bytes);

// One module of a document's VBA project.
struct DocumentModule {
  std::string fileName;   // NAME.EXT: .bas standard, .cls class or document, .frm form
  std::string shownName;  // fileName for messages and lists: control characters as \xNN (see oneLine)
  std::string source;     // as stored: the project's code page and line ends, Attribute lines included
};

// What reading a document gave: its modules in the project's order, or a
// refusal (one line, without the document's name).
struct DocumentContents {
  std::vector<DocumentModule> modules;
  std::uint16_t codePage = 0;
  std::string noProject;  // why there are no modules, when there are none
  std::string refusal;
};

// Reads the VBA project of the document whose bytes are `bytes`.
DocumentContents readDocument(std::string_view bytes);

// The line --textconv and standard output put above each module.
std::string moduleHeader(std::string_view fileName);

// True if the module file name `name` can be written into a folder as it
// is, on every system: no separator, no "." or ".." or other leading dot,
// no control character, none of : * ? " < > |, and no name of a Windows
// device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9, LPT1 to LPT9,
// COM and LPT with a superscript 1, 2 or 3; any extension, with or without
// spaces before it).
bool isSafeModuleFileName(std::string_view name);

// vbfmt --textconv DOCUMENT: every module, a header line then its text in
// UTF-8 with LF line ends, to standard output. Returns the exit status.
int runTextconv(const std::string& document);

// vbfmt --extract DIR DOCUMENT...: writes each module to DIR/NAME.EXT with
// its stored bytes, making DIR if need be. A file that exists is never
// overwritten, and a document with a module name that is no safe file name,
// or two names that differ only in the case of ASCII letters, has none of
// its modules written. Returns the exit status.
int runExtract(const std::string& folder, const std::vector<std::string>& documents, bool verbose);

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_DOCUMENTS_H_
