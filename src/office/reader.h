// Reading the VBA project of an Office document, with no Office: the
// room's one entry point. A document is recognised by its first bytes: a
// zip package (.xlsm, .docm, .pptm, ...), whose vbaProject part its
// relationships name, or a compound file (.xls, .doc, .dot, or the
// vbaProject part itself), whose project is a storage. Every size read from
// the document is held to a limit, so hostile files are refused, not
// followed.
#ifndef VBINDENT_OFFICE_READER_H_
#define VBINDENT_OFFICE_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/project.h"

namespace office {

// The most the reader takes of each thing a document holds.
struct Limits {
  std::size_t documentBytes = std::size_t{512} << 20;  // the document itself
  std::size_t partBytes = std::size_t{128} << 20;      // one zip part or stream, as stored
  std::size_t sourceBytes = std::size_t{32} << 20;     // one module's source, decompressed
  std::size_t projectBytes = std::size_t{256} << 20;   // all modules' sources together
  std::size_t dirRecords = 1'000'000;                  // records of the dir stream
  std::size_t modules = 10'000;                        // modules of the project
  std::size_t zipEntries = 100'000;                    // entries of a zip package
};

// One module of a project.
struct Module {
  std::string name;  // UTF-8 where the project gives its Unicode form, else as stored in the code page
  ModuleKind kind = ModuleKind::kStandard;
  std::string source;  // the stored text: code page and line ends as stored, Attribute lines included
};

// Why a document cannot be read.
enum class Refusal {
  kNotOffice,         // neither a zip package nor a compound file
  kEncrypted,         // EncryptionInfo and EncryptedPackage: it needs its password
  kLegacyPowerPoint,  // .ppt keeps its project inside its own records
  kMalformed,         // a structure that does not hold together
  kTooLarge,          // a size beyond Limits
};

// A refusal and its one-line message (without the document's name).
struct ReadError {
  Refusal refusal = Refusal::kMalformed;
  std::string message;
};

// A document's VBA project: its modules in the project's order, or, for a
// document with none, no modules and the reason why there are none.
struct Project {
  std::uint16_t codePage = 0;
  std::vector<Module> modules;
  std::string noProjectReason;  // empty when the document has a project
};

// What reading a document gave: a project, or a refusal.
struct Reading {
  Project project;
  std::optional<ReadError> error;
};

// Reads the VBA project of the document whose bytes are `document`.
// Never throws; a document of any content ends in a Project or a ReadError,
// in time and memory bounded by `limits`.
Reading readProject(std::string_view document, const Limits& limits = {});

// The extension a module of `kind` is exported with: ".bas", ".cls" or ".frm".
std::string_view moduleExtension(ModuleKind kind);

}  // namespace office

#endif  // VBINDENT_OFFICE_READER_H_
