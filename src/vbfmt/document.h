// A document formatted as vbfmt formats a file: in the style its settings
// give or, where they say to keep the file's style, in the style most of
// its own lines follow. Every driver formats through formatFile and only
// presents its outcome, so that the command line, the editor and the page
// give the same bytes and refuse the same files in the same words.
#ifndef VBINDENT_VBFMT_DOCUMENT_H_
#define VBINDENT_VBFMT_DOCUMENT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/edits.h"
#include "vbfmt/indent.h"
#include "vbfmt/settings.h"
#include "vbfmt/source.h"

namespace vbfmt {

// The style `source` is formatted in under `settings`.
Style documentStyle(const SourceText& source, const Settings& settings);

// What a diagnostic is about.
enum class DiagnosticKind : unsigned char {
  kBlockFault,       // the block structure does not balance at its line
  kRefusedEncoding,  // text in UTF-16 or UTF-32 (see unsupportedEncodingReason)
  kLineEndConflict,  // a CR of the line's text would become part of a line end
  kInternalError,    // the formatted text would differ in more than blanks
};

// One thing a driver tells of a file, in the words every driver uses.
struct Diagnostic {
  DiagnosticKind kind = DiagnosticKind::kBlockFault;
  std::size_t line = 0;    // 1-based, the lines broken as lineBreaksOf says; 0 for the whole file
  std::string message;     // one line, without the file's name or line
  std::size_t opened = 0;  // for a block fault, the line that opened the block it is about, or 0

  bool operator==(const Diagnostic&) const = default;
};

// What formatting a file gave.
struct Outcome {
  std::string text;  // the source formatted, or the source as it was
  // True if `text` is the source formatted (it may be the same bytes);
  // false if a diagnostic left the source as it was.
  bool formatted = false;
  std::vector<Diagnostic> diagnostics;  // block faults in line order, then the others
  // Where formatFile was asked for them and `text` is the source
  // formatted: what changed, line by line or by runs of changed lines, as
  // the writer marked its lines while it wrote them (see changesOf). Empty
  // otherwise.
  std::vector<Change> changes;
};

// Whether formatFile lists the changes it made. An editor wants them; the
// command line, which writes the whole text, does not pay for them.
enum class Changes : bool { kOmitted, kListed };

// Formats `source` under `settings` into `outcome`, whose text keeps the
// room it has: a caller that formats many files saves allocating it each
// time. Text in UTF-16 or UTF-32 is refused, and a line whose CR would
// become part of a line end is not formatted, whatever `force` says; blocks
// that do not balance leave the source as it was unless `force` is set
// (see formatSource). Every reason is a diagnostic.
void formatFile(const SourceText& source, const Settings& settings, bool force, Outcome& outcome,
                Changes changes = Changes::kOmitted);
Outcome formatFile(const SourceText& source, const Settings& settings, bool force, Changes changes = Changes::kOmitted);

// The diagnostics an editor shows while `source` is typed, found without
// writing the formatted text: the refusal of its encoding alone, or the
// line-end conflict formatFile finds before writing and every block fault,
// in line order. An internal error, and a conflict that only the written
// text shows, come with formatFile.
std::vector<Diagnostic> diagnosticsOf(const SourceText& source, const Settings& settings);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_DOCUMENT_H_
