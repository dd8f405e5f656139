// Office documents on vbfmt's command line (see documents.h). The reader
// itself is the office room's; what is here names its modules as files,
// converts their text for people and git, and writes them out.
#include "documents.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/io.h"
#include "common/platform.h"
#include "common/text.h"
#include "files.h"
#include "office/lines.h"
#include "office/reader.h"

namespace vbfmt {

using common::equalsIgnoringCase;
using common::lowered;
using common::oneLine;
using common::readAll;
using common::startsWithIgnoringCase;
using common::writeAll;
using office::utf8Lines;

namespace {

constexpr int kFailure = 2;

// Says on standard error what became of `name`.
void say(std::string_view name, std::string_view message) {
  std::fprintf(stderr, "vbfmt: %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(message.size()), message.data());
}

// Reads the document `path` ("-": standard input) and its project; on a
// failure says why and returns false.
bool readDocumentFile(const std::string& path, DocumentContents& contents) {
  std::string bytes;
  std::string failure;
  if (path == "-") {
    if (const int error = readAll(STDIN_FILENO, bytes)) failure = std::strerror(error);
  } else {
    FileIdentity identity;
    failure = readSourceFile(path, bytes, identity);
  }
  if (failure.empty() && !isOfficeDocumentStart(bytes)) {
    failure = "not an Office document: neither a zip package nor a compound file";
  }
  if (failure.empty()) {
    contents = readDocument(bytes);
    failure = contents.refusal;
  }
  if (!failure.empty()) say(path == "-" ? "<stdin>" : path, failure);
  return failure.empty();
}

// Writes `bytes` as the new file `path`; never replaces one. Returns "" or
// why it could not; a file begun and not finished is removed.
std::string writeNewFile(const std::string& path, std::string_view bytes) {
  const common::FileDescriptor fd = common::createNewToWrite(path);
  if (fd < 0) return errno == EEXIST ? "exists already; not overwritten" : std::strerror(errno);
  int error = writeAll(fd, bytes);
  if (const int closing = common::closeFile(fd); error == 0) error = closing;
  if (error == 0) return {};
  common::removeEntry(path);
  return std::strerror(error);
}

// Makes the folder `folder` unless it is one; returns "" or why not.
std::string makeFolder(const std::string& folder) {
  const int error = common::makeSharedFolder(folder);
  if (error == 0 || (error == EEXIST && common::folderExists(folder))) return {};
  return error == EEXIST ? std::string("not a folder") : std::string(std::strerror(error));
}

}  // namespace

bool isOfficeDocumentStart(std::string_view bytes) {
  return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with("\xD0\xCF\x11\xE0");
}

DocumentContents readDocument(std::string_view bytes) {
  DocumentContents contents;
  office::Reading reading = office::readProject(bytes);
  if (reading.error) {
    contents.refusal = reading.error->message;
    return contents;
  }
  contents.codePage = reading.project.codePage;
  contents.noProject = reading.project.noProjectReason;
  for (office::Module& module : reading.project.modules) {
    std::string fileName = module.name + std::string(office::moduleExtension(module.kind));
    // A name is the document's to choose: a line break in it would split
    // a message or a --check list in two.
    std::string shownName = oneLine(fileName);
    contents.modules.push_back({std::move(fileName), std::move(shownName), std::move(module.source)});
  }
  return contents;
}

std::string moduleHeader(std::string_view fileName) { return "==> " + std::string(fileName) + " <==\n"; }

bool isSafeModuleFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  // Windows opens a device for these names, whatever follows the dot and
  // with any spaces before it ("NUL .bas" is the null device: what is
  // written there is lost without an error); they are refused everywhere,
  // so a document extracts alike on every system.
  std::string_view stem = name.substr(0, name.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::any_of(kDevices.begin(), kDevices.end(), [stem](auto device) { return equalsIgnoringCase(stem, device); })) {
    return false;
  }
  // COM and LPT with a digit 1 to 9, or with a superscript one, two or three
  // (U+00B9, U+00B2, U+00B3 in UTF-8), which Windows takes as digits too.
  const std::string_view number = stem.size() > 3 ? stem.substr(3) : std::string_view();
  const bool numbered = (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
                        number == "\xC2\xB2" || number == "\xC2\xB3";
  if (numbered && (startsWithIgnoringCase(stem, "com") || startsWithIgnoringCase(stem, "lpt"))) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
  });
}

int runTextconv(const std::string& document) {
  DocumentContents contents;
  if (!readDocumentFile(document, contents)) return kFailure;
  std::string out;
  for (const DocumentModule& module : contents.modules) {
    std::string failure;
    const std::string text = utf8Lines(module.source, contents.codePage, failure);
    if (!failure.empty()) {
      say(document, failure);
      return kFailure;
    }
    out.append(moduleHeader(module.shownName)).append(text);
  }
  if (const int error = writeAll(STDOUT_FILENO, out)) {
    say("standard output", std::strerror(error));
    return kFailure;
  }
  return 0;
}

int runExtract(const std::string& folder, const std::vector<std::string>& documents, bool verbose) {
  int status = 0;
  for (const std::string& document : documents) {
    DocumentContents contents;
    if (!readDocumentFile(document, contents)) {
      status = kFailure;
      continue;
    }
    if (contents.modules.empty()) {
      if (verbose) say(document, contents.noProject + "; nothing to extract");
      continue;
    }
    // Every name is checked before any file is written, so a refused
    // document leaves nothing behind. Names are told apart without regard
    // to case, as Windows does: there "Foo.bas" and "foo.bas" are one file.
    std::set<std::string, std::less<>> names;
    std::string refusal;
    for (const DocumentModule& module : contents.modules) {
      if (!isSafeModuleFileName(module.fileName)) {
        refusal = "module name '" + module.shownName + "' is no safe file name; nothing extracted";
      } else if (!names.insert(lowered(module.fileName)).second) {
        refusal = "two modules are named '" + module.shownName + "'; nothing extracted";
      }
      if (!refusal.empty()) break;
    }
    if (!refusal.empty()) {
      say(document, refusal);
      status = kFailure;
      continue;
    }
    if (const std::string failure = makeFolder(folder); !failure.empty()) {
      say(folder, failure);
      return kFailure;
    }
    for (const DocumentModule& module : contents.modules) {
      const std::string path = folder + "/" + module.fileName;
      if (const std::string failure = writeNewFile(path, module.source); !failure.empty()) {
        say(path, failure);
        status = kFailure;
      } else if (verbose) {
        say(path, "extracted from " + document);
      }
    }
  }
  return status;
}

}  // namespace vbfmt
