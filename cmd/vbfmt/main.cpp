// vbfmt: re-indents Visual Basic source files by their block structure:
// one file to standard output, or whole trees in place, as a check, or as
// a diff, in the house style that options or .editorconfig files give.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/io.h"
#include "common/platform.h"
#ifdef _WIN32
#include "common/utf16.h"
#endif
#include "case_from.h"
#include "documents.h"
#include "files.h"
#include "jobs.h"
#include "lsp/stdio.h"
#include "office/lines.h"
#include "options.h"
#include "vbfmt/diff.h"
#include "vbfmt/document.h"
#include "vbfmt/editorconfig.h"
#include "vbfmt/indent.h"
#include "vbfmt/infer.h"

namespace vbfmt {

using common::ignoreFileSizeSignal;
using common::readAll;
using common::useBinaryStandardStreams;
using common::writeAll;
using office::editorLineNote;
using office::utf8Lines;

namespace {

constexpr int kChanged = 1;
constexpr int kFailure = 2;
constexpr std::string_view kStandardInput = "-";

// What handling one file gave: what goes to standard output and error,
// and the exit status it asks for.
struct FileReport {
  int status = 0;
  std::string out;
  std::string err;
  StyleTally tally;  // for --infer
};

// Buffers a thread keeps from one file to the next, so that their room is
// allocated once.
struct Workspace {
  std::string source;
  std::string restored;  // the source with its committed letter case, for --case-from
  vbfmt::Outcome formatted;
  CaseRestorer caseRestorer;
};

// Everything a run shares between the files it handles.
struct Run {
  const Options& options;
  EditorConfig editorConfig;
  std::vector<Workspace> workspaces;  // one a thread
  // Set once standard output or error cannot be written: the files not
  // yet begun are not handled, as nothing could be said of them.
  std::atomic<bool> stopped{false};
};

void complain(FileReport& report, std::string_view name, std::string_view message, int status = kFailure) {
  report.err.append("vbfmt: ").append(name).append(": ").append(message).append("\n");
  report.status = std::max(report.status, status);
}

// The settings for the file `path` (for standard input, its
// --stdin-filename): what .editorconfig says, and over it the command line.
bool fileSettings(Run& run, const std::string& name, const std::string* configPath, Settings& settings,
                  FileReport& report) {
  if (run.options.editorconfig && configPath != nullptr) {
    const std::string failure = run.editorConfig.settingsFor(*configPath, settings);
    if (!failure.empty()) {
      complain(report, name, failure);
      return false;
    }
  }
  overlay(settings, run.options.style);
  return true;
}

// For a module of a document, `module` is its text: messages then add the
// line the VB editor shows.
void reportFaults(FileReport& report, std::string_view name, const std::vector<Fault>& faults, bool forced,
                  const std::string* module) {
  for (const Fault& fault : faults) {
    const std::string note = module != nullptr ? editorLineNote(*module, fault.line) : "";
    complain(report, std::string(name) + ":" + std::to_string(fault.line), fault.message + note, forced ? 0 : kFailure);
  }
}

// Puts the formatted `text` of `source` where the action wants it; the
// text itself goes to standard output without a copy. `name` names it in
// lists and messages, `diffName` in a diff's header, which quotes what it
// must itself, as git does (the two differ for a module whose name holds
// control characters, which `name` shows as \xNN).
void deliver(Run& run, const std::string& path, const std::string& name, std::string_view diffName,
             std::string_view source, std::string& text, const FileIdentity& identity, FileReport& report) {
  const bool changed = text != source;
  std::string_view done = changed ? "reformatted" : "unchanged";
  switch (run.options.mode) {
    case Mode::kPrint:
      report.out = std::move(text);
      break;
    case Mode::kCheck:
      if (changed) {
        report.out.append(name).append("\n");
        report.status = std::max(report.status, kChanged);
        done = "would change";
      }
      break;
    case Mode::kDiff:
      if (changed) {
        report.out += unifiedDiff(diffName, source, text);
        report.status = std::max(report.status, kChanged);
        done = "would change";
      }
      break;
    case Mode::kInPlace:
      if (changed) {
        const std::string failure = replaceFile(path, text, identity);
        if (!failure.empty()) {
          complain(report, name, failure);
          return;
        }
      }
      break;
    case Mode::kInfer:
      break;
  }
  if (run.options.verbose) report.err.append("vbfmt: ").append(name).append(": ").append(done).append("\n");
}

// Formats `source`, named `name` in messages, into `result` and reports
// what the formatter found (for a module of a document, `module` is
// `source`: messages then add the line the VB editor shows). False when
// the text is not to be delivered: `report` then says why, and printed,
// the source is as it was.
bool formatSource(Run& run, const std::string& name, const vbfmt::SourceText& source, const Settings& settings,
                  vbfmt::Outcome& result, FileReport& report, const std::string* module) {
  const Options& options = run.options;
  vbfmt::formatFile(source, settings, options.force, result);
  bool refused = false;
  for (const vbfmt::Diagnostic& diagnostic : result.diagnostics) {
    const std::string where = diagnostic.line == 0 ? name : name + ":" + std::to_string(diagnostic.line);
    const std::string note = module != nullptr && diagnostic.line != 0 ? editorLineNote(*module, diagnostic.line) : "";
    const bool forced = diagnostic.kind == vbfmt::DiagnosticKind::kBlockFault && options.force;
    complain(report, where, diagnostic.message + note, forced ? 0 : kFailure);
    refused = refused || diagnostic.kind == vbfmt::DiagnosticKind::kRefusedEncoding;
  }
  // Text that is not 8-bit is never half read as bytes; printed, it comes
  // back as it was.
  if (refused) {
    if (options.mode == Mode::kPrint) report.out = std::string(source.bytes);
    return false;
  }
  return report.status != kFailure || options.mode == Mode::kPrint;
}

// Handles the Office document `name` read as `bytes`: each module of its
// VBA project as the file DOCUMENT/NAME.EXT would be, with the settings
// for that path (`configPath`, null for none). Printed, the modules come
// in the --textconv layout.
void handleDocument(Run& run, const std::string& name, const std::string* configPath, const std::string& bytes,
                    Workspace& workspace, FileReport& report) {
  const Options& options = run.options;
  if (options.mode == Mode::kInPlace) {
    complain(report, name, kDocumentsAreNotWritten);
    return;
  }
  const DocumentContents document = readDocument(bytes);
  if (!document.refusal.empty()) {
    complain(report, name, document.refusal);
    return;
  }
  if (document.modules.empty() && options.verbose) {
    report.err.append("vbfmt: ").append(name).append(": ").append(document.noProject).append("; nothing to check\n");
  }
  for (const DocumentModule& module : document.modules) {
    const std::string moduleName = name + "/" + module.shownName;
    const std::string moduleConfig = configPath != nullptr ? *configPath + "/" + module.fileName : "";
    FileReport part;
    Settings settings;
    if (fileSettings(run, moduleName, configPath != nullptr ? &moduleConfig : nullptr, settings, part)) {
      if (options.mode == Mode::kInfer) {
        reportFaults(part, moduleName, part.tally.add(vbfmt::SourceText(module.source)), false, &module.source);
        report.tally.add(part.tally);
      } else if (formatSource(run, moduleName, vbfmt::SourceText(module.source), settings, workspace.formatted, part,
                              &module.source) ||
                 options.mode == Mode::kPrint) {
        vbfmt::Outcome& result = workspace.formatted;
        if (options.mode == Mode::kPrint) {
          // A module the formatter refuses is printed as it was, as the
          // outcome's text then is.
          std::string failure;
          part.out = moduleHeader(module.shownName) + utf8Lines(result.text, document.codePage, failure);
          if (!failure.empty()) complain(part, name, failure);
        } else {
          deliver(run, name, moduleName, name + "/" + module.fileName, module.source, result.text, {}, part);
        }
      }
    }
    report.status = std::max(report.status, part.status);
    report.out += part.out;
    report.err += part.err;
  }
}

// Gives workspace.source, the file `path` (null for standard input without
// a name), the letter case `revision` has, as `text`. False, with `report`
// saying why and the source printed as it was, if the file is to be left
// as it was.
bool applyCaseFrom(Run& run, const std::string* path, const std::string& name, const std::string& revision,
                   const vbfmt::SourceText& source, Workspace& workspace, FileReport& report,
                   std::optional<vbfmt::SourceText>& text) {
  CaseRestored restored = workspace.caseRestorer.restore(path, source, revision);
  if (!restored.failure.empty()) {
    complain(report, name, restored.failure);
    if (run.options.mode == Mode::kPrint) report.out = workspace.source;
    return false;
  }
  if (run.options.verbose && !restored.note.empty()) {
    report.err.append("vbfmt: ").append(name).append(": ").append(restored.note).append("\n");
  }
  if (restored.restored) {
    workspace.restored = std::move(restored.text);
    text.emplace(workspace.restored);
  }
  return true;
}

// Reads, formats and delivers one file.
FileReport handleFile(Run& run, const std::string& path, Workspace& workspace) {
  FileReport report;
  const Options& options = run.options;
  const bool standardInput = path == kStandardInput;
  const std::string name = standardInput ? options.stdinFilename.value_or("<stdin>") : path;
  const std::string* configPath = standardInput ? (options.stdinFilename ? &*options.stdinFilename : nullptr) : &path;
  Settings settings;
  const bool configured = fileSettings(run, name, configPath, settings, report);
  // A document a folder gave is read only when --office or vbfmt_office
  // asks for it, so that a walk without them finds what it always did; a
  // document named is always read. Where the .editorconfig cannot be read,
  // only --office asks.
  if (!standardInput && isOfficeDocumentName(path) &&
      std::find(options.paths.begin(), options.paths.end(), path) == options.paths.end()) {
    const std::optional<bool>& office = configured ? settings.office : options.style.office;
    if (!office.value_or(false)) return {};
  }
  if (!configured) return report;

  std::string& source = workspace.source;
  source.clear();
  FileIdentity identity;
  std::string failure;
  if (standardInput) {
    if (const int error = readAll(STDIN_FILENO, source)) failure = std::strerror(error);
  } else {
    failure = readSourceFile(path, source, identity);
  }
  if (!failure.empty()) {
    complain(report, name, failure);
    return report;
  }
  // Recognised by their first bytes; a name alone makes no document, but
  // a file so named that is none is refused, not formatted.
  if (isOfficeDocumentStart(source) || (!standardInput && isOfficeDocumentName(path))) {
    if (settings.caseFrom && options.verbose) {
      report.err.append("vbfmt: ").append(name).append(": an Office document; its modules keep their letter case\n");
    }
    handleDocument(run, name, configPath, source, workspace, report);
    return report;
  }
  const vbfmt::SourceText read(source);
  if (options.mode == Mode::kInfer) {
    // Text that is not 8-bit tells no style.
    if (!read.refusal.empty()) {
      complain(report, name, read.refusal);
      return report;
    }
    const std::vector<Fault> faults = report.tally.add(read);
    reportFaults(report, name, faults, false, nullptr);
    return report;
  }
  std::optional<vbfmt::SourceText> restored;  // the source with its letter case given back
  if (settings.caseFrom && !applyCaseFrom(run, standardInput ? configPath : &path, name, *settings.caseFrom, read,
                                          workspace, report, restored)) {
    return report;
  }
  if (formatSource(run, name, restored ? *restored : read, settings, workspace.formatted, report, nullptr)) {
    deliver(run, path, name, name, source, workspace.formatted.text, identity, report);
  }
  return report;
}

// handleFile, with running out of memory as the file's failure.
FileReport handle(Run& run, const std::string& path, Workspace& workspace) {
  if (run.stopped) return {};
  try {
    return handleFile(run, path, workspace);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // a size no string can hold
  }
  FileReport report;
  complain(report, path == kStandardInput ? run.options.stdinFilename.value_or("<stdin>") : path, "out of memory");
  return report;
}

// The .editorconfig section for `style`, with how many lines it keeps.
std::string editorConfigSection(const Style& style, const StyleTally& tally) {
  const std::size_t kept = tally.kept(style);
  const double share =
      tally.lines() == 0 ? 100.0 : 100.0 * static_cast<double>(kept) / static_cast<double>(tally.lines());
  char summary[160];
  std::snprintf(summary, sizeof summary, "# vbfmt --infer: %zu of %zu lines (%.2f %%) already in this style\n", kept,
                tally.lines(), share);
  return std::string(summary).append(kSourceFilesSection).append("\n").append(editorConfigLines(style));
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "vbfmt: %s\ntry 'vbfmt --help' for more information\n", message.c_str());
  return kFailure;
}

// Checks the operands against the action; returns "" or a usage error.
std::string checkOperands(const Options& options) {
  const std::vector<std::string>& paths = options.paths;
  const bool readsInput = std::find(paths.begin(), paths.end(), kStandardInput) != paths.end();
  if (options.mode == Mode::kInPlace && readsInput) return "standard input cannot be rewritten in place";
  if (std::count(paths.begin(), paths.end(), kStandardInput) > 1) return "standard input given more than once";
  if (options.mode != Mode::kPrint) return {};
  const bool folder = paths.size() == 1 && isFolder(paths[0]);
  if (paths.size() > 1 || folder) {
    return "a folder or several files need one of -i, --check, --diff and --infer";
  }
  return {};
}

// Writes `text` to standard output or error (`fd`); returns 0, or the
// errno of the write that failed, which it reports on standard error.
int writeOut(int fd, std::string_view text) {
  if (text.empty()) return 0;
  const int error = writeAll(fd, text);
  if (error != 0) {
    std::fprintf(stderr, "vbfmt: %s: %s\n", fd == STDOUT_FILENO ? "standard output" : "standard error",
                 std::strerror(error));
  }
  return error;
}

// vbfmt's main function, with the command line in UTF-8 on Windows.
int vbfmtMain(int argc, char** argv) {
  // Past a file size limit, writing fails with a message rather than
  // ending the run; the temporary file is then removed.
  ignoreFileSizeSignal();
  useBinaryStandardStreams();
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) return usageError(error);
  if (options.help) return writeOut(STDOUT_FILENO, usage()) == 0 ? 0 : kFailure;
  if (options.version) {
    return writeOut(STDOUT_FILENO, std::string("vbfmt ") + VBFMT_VERSION + "\n") == 0 ? 0 : kFailure;
  }
  if (options.lsp) {
    if (argc != 2) return usageError("--lsp takes no other option or operand");
    return serveLanguageServer();
  }
  if (options.textconv || options.extractDir) {
    if (options.mode != Mode::kPrint || (options.textconv && options.extractDir)) {
      return usageError("--textconv and --extract take no other action");
    }
    if (options.textconv && options.paths.size() != 1) return usageError("--textconv takes one document");
    if (options.paths.empty()) return usageError("--extract wants the documents to extract");
    return options.textconv ? runTextconv(options.paths[0])
                            : runExtract(*options.extractDir, options.paths, options.verbose);
  }
  if (options.paths.empty()) {
    if (isatty(STDIN_FILENO) != 0) return usageError("no file given, and standard input is a terminal");
    options.paths.emplace_back(kStandardInput);
  }
  if (const std::string problem = checkOperands(options); !problem.empty()) return usageError(problem);

  // A revision that cannot be read stops the run before any file is
  // touched; one an .editorconfig names stops only its files. The
  // repositories stay open for the run: opening the first sets up libgit2.
  CaseRestorer restorer;
  if (options.style.caseFrom && options.mode != Mode::kInfer) {
    for (const std::string& operand : options.paths) {
      const std::string* path =
          operand == kStandardInput ? (options.stdinFilename ? &*options.stdinFilename : nullptr) : &operand;
      if (path == nullptr) continue;
      if (const std::string failure = restorer.checkRevision(*path, *options.style.caseFrom); !failure.empty()) {
        std::fprintf(stderr, "vbfmt: %s: %s\n", path->c_str(), failure.c_str());
        return kFailure;
      }
    }
  }

  int status = 0;
  std::vector<std::string> problems;
  std::vector<std::string> notes;
  const std::vector<std::string> files =
      findSourceFiles(options.paths, options.excludes, problems, notes, options.mode != Mode::kInPlace);
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "vbfmt: %s\n", problem.c_str());
    status = kFailure;
  }
  if (options.verbose) {
    for (const std::string& note : notes) std::fprintf(stderr, "vbfmt: %s\n", note.c_str());
  }
  if (options.mode == Mode::kInPlace) removeStaleTemporaries(files);

  Run run{options, {}, {}};
  StyleTally tally;
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t threads = std::min(files.size(), options.jobs != 0 ? options.jobs : processors);
  // Output that cannot be written is said once, and the run stops.
  auto take = [&](std::size_t /*item*/, FileReport& report) {
    if (run.stopped) return;
    status = std::max(status, report.status);
    if (writeOut(STDOUT_FILENO, report.out) != 0 || writeOut(STDERR_FILENO, report.err) != 0) {
      status = kFailure;
      run.stopped = true;
    }
    tally.add(report.tally);
  };
  run.workspaces.resize(threads);
  if (threads > 0) {
    runInOrder<FileReport>(
        files.size(), threads, 64 + 4 * threads,
        [&](std::size_t item, std::size_t thread) { return handle(run, files[item], run.workspaces[thread]); }, take);
  }
  // With no line read, any section would be made-up defaults.
  if (options.mode == Mode::kInfer && !run.stopped && tally.lines() == 0) {
    std::fputs("vbfmt: no lines read to infer a style from; no section printed\n", stderr);
    status = kFailure;
  } else if (options.mode == Mode::kInfer && !run.stopped) {
    const Style preferred = styleOf(options.style);
    if (writeOut(STDOUT_FILENO, editorConfigSection(tally.inferred(preferred), tally)) != 0) status = kFailure;
  }
  return status;
}

}  // namespace
}  // namespace vbfmt

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return common::runWithUtf8Arguments(argc, argv, vbfmt::vbfmtMain); }
#else
int main(int argc, char** argv) { return vbfmt::vbfmtMain(argc, argv); }
#endif
