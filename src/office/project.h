// The text structures of a VBA project, read from bytes already taken out
// of their container: the decompressed `dir` stream, which lists the code
// page and each module's name, stream and source offset, and the `PROJECT`
// stream, whose lines tell standard modules, classes, document modules and
// UserForms apart.
#ifndef VBINDENT_OFFICE_PROJECT_H_
#define VBINDENT_OFFICE_PROJECT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace office {

// What a module is, as the project says. Classes and document modules are
// exported as .cls, UserForms as .frm, standard modules as .bas.
enum class ModuleKind { kStandard, kClass, kDocument, kForm };

// One module as the `dir` stream lists it.
struct DirModule {
  std::string name;  // in the project's code page (record 0x0019)
  // UTF-8: from record 0x0047, or else converted from the code page where
  // the name goes beyond ASCII; empty for an ASCII name without 0x0047.
  std::string unicodeName;
  std::string streamName;          // UTF-8: from record 0x0032, else 0x001A's converted from the code page
  std::uint32_t sourceOffset = 0;  // where the compressed source starts in the stream
  bool standard = true;            // 0x0021 (standard) or 0x0022 (class, document, form)
};

// What the `dir` stream says.
struct DirInfo {
  std::uint16_t codePage = 0;
  std::vector<DirModule> modules;  // in the project's order
  std::string error;               // empty on success; otherwise one line, no file name
};

// Reads the records of the decompressed `dir` stream. Records are read by
// their size and unknown ones skipped; PROJECTVERSION (0x0009) is the one
// record whose data is longer than its size says (6 bytes, not 4). Refuses
// a record that runs past the data, a known record of the wrong size, a
// module without a name, a stream name or an offset, more than
// `maxRecords` records or more than `maxModules` modules. A stream name
// without a Unicode form must be ASCII, since compound files name streams
// in UTF-16.
DirInfo parseDir(std::string_view dir, std::size_t maxRecords, std::size_t maxModules);

// The kinds the `PROJECT` stream's `Module=`, `Class=`, `Document=` and
// `BaseClass=` lines give, by the module's code-page name. Lines after the
// first `[Section]` line are not read.
std::map<std::string, ModuleKind, std::less<>> moduleKinds(std::string_view projectStream);

// `utf16le` (bytes, two a unit) as UTF-8; a lone surrogate becomes U+FFFD,
// and an odd last byte is dropped.
std::string utf8FromUtf16le(std::string_view utf16le);

}  // namespace office

#endif  // VBINDENT_OFFICE_PROJECT_H_
