// readProject: the document's container, then the project's storage, its
// dir stream, the PROJECT stream's module kinds, and each module's source.
#include "office/reader.h"

#include <new>

#include "common/text.h"
#include "office/containers.h"
#include "office/decompress.h"

namespace office {

using common::oneLine;

namespace {

constexpr std::string_view kZipMagic = "PK\x03\x04";
// Tested twice: on the document itself, and on the project part taken out of a zip package.
constexpr std::string_view kCompoundMagic = "\xD0\xCF\x11\xE0";

// The storage of `file` that holds a VBA project ("" for the root of a
// vbaProject part); nothing if there is none. Throws Refused for documents
// whose project cannot be read.
std::optional<std::string> projectStorage(const CompoundFile& file) {
  // Comes first because an encrypted document shows no project storage and would otherwise be
  // reported as one without a project.
  if (file.has("EncryptionInfo") && file.has("EncryptedPackage")) {
    throw Refused{Refusal::kEncrypted, "the document is encrypted; it cannot be read without its password"};
  }
  // The dir stream decides, not the storage alone. The result ends in a slash, so callers can
  // append "VBA/dir" or "PROJECT" directly; for a project at the root the empty string does the
  // same.
  for (const std::string_view storage : {"_VBA_PROJECT_CUR", "Macros"}) {
    if (file.has(std::string(storage) + "/VBA/dir")) return std::string(storage) + "/";
  }
  if (file.has("VBA/dir")) return std::string();
  if (file.has("PowerPoint Document")) {
    throw Refused{Refusal::kLegacyPowerPoint, "legacy PowerPoint (.ppt) documents are not supported"};
  }
  return std::nullopt;
}

// The module `dir` describes, read from `file` under `storage`.
Module readModule(const CompoundFile& file, const std::string& storage, const DirModule& dir,
                  const std::map<std::string, ModuleKind, std::less<>>& kinds, const Limits& limits) {
  Module module;
  module.name = dir.unicodeName.empty() ? dir.name : dir.unicodeName;
  // Looked up by the code-page name, not by module.name, because moduleKinds takes its keys from
  // the undecoded bytes of the PROJECT stream.
  const auto kind = kinds.find(dir.name);
  // Without a PROJECT line only the dir stream's flag is left. It cannot tell classes, documents
  // and forms apart, so whatever is not standard counts as a class.
  module.kind = kind != kinds.end() ? kind->second : dir.standard ? ModuleKind::kStandard : ModuleKind::kClass;
  const std::string stream = file.read(storage + "VBA/" + dir.streamName, limits.partBytes);
  // Beyond the end, substr would throw std::out_of_range, which readProject does not catch. An
  // offset equal to the size passes, and decompress then refuses the empty container for its
  // missing signature.
  if (dir.sourceOffset > stream.size()) {
    throw Refused{Refusal::kMalformed, "module " + dir.name + "'s source offset lies past its stream"};
  }
  Decompressed source = decompress(std::string_view(stream).substr(dir.sourceOffset), limits.sourceBytes);
  if (!source.error.empty()) {
    // The kind of refusal hangs on the wording of decompress's message: if that changes, this
    // prefix must change too, or texts over the limit are reported as malformed.
    const Refusal refusal = source.error.starts_with("the text is larger") ? Refusal::kTooLarge : Refusal::kMalformed;
    throw Refused{refusal, "module " + dir.name + ": " + source.error};
  }
  module.source = std::move(source.text);
  return module;
}

Project readCompound(std::string_view bytes, const Limits& limits) {
  const CompoundFile file(bytes);
  const std::optional<std::string> storage = projectStorage(file);
  Project project;
  if (!storage) {
    project.noProjectReason = "the compound file holds no VBA project";
    return project;
  }
  // The part limit applies twice, to the stream as stored and to its decompressed text.
  const Decompressed dir = decompress(file.read(*storage + "VBA/dir", limits.partBytes), limits.partBytes);
  if (!dir.error.empty()) throw Refused{Refusal::kMalformed, "the dir stream: " + dir.error};
  const DirInfo info = parseDir(dir.text, limits.dirRecords, limits.modules);
  if (!info.error.empty()) throw Refused{Refusal::kMalformed, "the dir stream: " + info.error};
  const auto kinds = moduleKinds(file.read(*storage + "PROJECT", limits.partBytes));
  project.codePage = info.codePage;
  std::size_t total = 0;
  for (const DirModule& entry : info.modules) {
    project.modules.push_back(readModule(file, *storage, entry, kinds, limits));
    total += project.modules.back().source.size();
    // Checked after each module, so the sources held exceed projectBytes by at most the last one.
    // With the default limits that is 256 MiB plus up to 32 MiB.
    if (total > limits.projectBytes) {
      throw Refused{Refusal::kTooLarge,
                    "the modules' sources are larger than " + std::to_string(limits.projectBytes) + " bytes"};
    }
  }
  return project;
}

Project readDocument(std::string_view document, const Limits& limits) {
  if (document.size() > limits.documentBytes) {
    throw Refused{Refusal::kTooLarge, "the document is larger than " + std::to_string(limits.documentBytes) + " bytes"};
  }
  // Covers old binary documents and a bare vbaProject part alike; there, having no project is an
  // ordinary result with a reason.
  if (document.starts_with(kCompoundMagic)) return readCompound(document, limits);
  if (!document.starts_with(kZipMagic)) {
    throw Refused{Refusal::kNotOffice, "not an Office document: neither a zip package nor a compound file"};
  }
  const std::optional<std::string> part = vbaProjectPart(document, limits);
  if (!part) {
    Project project;
    project.noProjectReason = "the package has no VBA project";
    return project;
  }
  if (!std::string_view(*part).starts_with(kCompoundMagic)) {
    throw Refused{Refusal::kMalformed, "the VBA project part is not a compound file"};
  }
  Project project = readCompound(*part, limits);
  // Unlike a compound file given directly, this part was named as the project by the package, so
  // finding none in it is an error.
  if (!project.noProjectReason.empty()) throw Refused{Refusal::kMalformed, "the VBA project part holds no project"};
  return project;
}

}  // namespace

Reading readProject(std::string_view document, const Limits& limits) {
  Reading reading;
  try {
    // Assigned only once readDocument returns, so after a refusal the project is still the empty
    // default, without the modules read up to then.
    reading.project = readDocument(document, limits);
  } catch (const Refused& refused) {
    reading.error = ReadError{refused.refusal, oneLine(refused.message)};
  } catch (const std::bad_alloc&) {
    reading.error = ReadError{Refusal::kTooLarge, "out of memory"};
  }
  return reading;
}

// The switch has no default, so compilers that warn about unhandled enumerators will point here
// when a kind is added.
std::string_view moduleExtension(ModuleKind kind) {
  switch (kind) {
    case ModuleKind::kStandard:
      return ".bas";
    case ModuleKind::kForm:
      return ".frm";
    case ModuleKind::kClass:
    case ModuleKind::kDocument:
      break;
  }
  return ".cls";
}

}  // namespace office
