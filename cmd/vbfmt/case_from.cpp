// --case-from and vbfmt_case_from for the command line.
#include "case_from.h"

#include <string>
#include <string_view>
#include <utility>

#if VBFMT_CASE_FROM
#include "history/casing.h"
#include "history/repository.h"
#endif

namespace vbfmt {

#if VBFMT_CASE_FROM

struct CaseRestorer::Repositories {
  history::Repositories opened;
};

CaseRestored CaseRestorer::restore(const std::string* path, const SourceText& source, const std::string& revision) {
  CaseRestored result;
  if (path == nullptr) {
    result.note = "standard input has no path in a repository (see --stdin-filename); letter case kept";
    return result;
  }
  // Text that is not 8-bit is refused by the formatter, before any letter
  // of it is read as a byte.
  if (!source.refusal.empty()) return result;
  if (!repositories_) repositories_ = std::make_unique<Repositories>();
  history::Committed committed = repositories_->opened.committedFile(*path, revision);
  switch (committed.status) {
    case history::Committed::Status::kFailure:
      result.failure = "--case-from: " + committed.reason;
      return result;
    case history::Committed::Status::kAbsent:
      result.note = committed.reason + "; letter case kept";
      return result;
    case history::Committed::Status::kFound:
      break;
  }
  const history::TextLines sourceLines(source.bytes, source.breaks);
  const history::TextLines committedLines(committed.text);
  std::size_t lines = 0;
  std::string text = history::restoreCase(sourceLines, committedLines, lines);
  if (lines == 0) return result;
  // The restored text is checked apart from how it was made, as the
  // formatted text is.
  if (!history::differsOnlyInCaseFrom(sourceLines, text, committedLines)) {
    result.failure = "internal error: giving back the letter case of " + revision +
                     " would change more than letters outside strings and comments; left unchanged";
    return result;
  }
  result.restored = true;
  result.text = std::move(text);
  result.note =
      "letter case of " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " given back from " + revision;
  return result;
}

std::string CaseRestorer::checkRevision(const std::string& path, const std::string& revision) {
  if (!repositories_) repositories_ = std::make_unique<Repositories>();
  const std::string failure = repositories_->opened.checkRevision(path, revision);
  return failure.empty() ? failure : "--case-from: " + failure;
}

#else

// Without the history room, the option and the key are refused, never
// passed over: a file would otherwise keep letters the run was asked to
// give back.
struct CaseRestorer::Repositories {};

namespace {
constexpr std::string_view kNotSupported = "--case-from (vbfmt_case_from) is not supported in this build";
}  // namespace

CaseRestored CaseRestorer::restore(const std::string* /*path*/, const SourceText& /*source*/,
                                   const std::string& /*revision*/) {
  CaseRestored result;
  result.failure = kNotSupported;
  return result;
}

std::string CaseRestorer::checkRevision(const std::string& /*path*/, const std::string& /*revision*/) {
  return std::string(kNotSupported);
}

#endif

CaseRestorer::CaseRestorer() = default;
CaseRestorer::~CaseRestorer() = default;
CaseRestorer::CaseRestorer(CaseRestorer&&) noexcept = default;
CaseRestorer& CaseRestorer::operator=(CaseRestorer&&) noexcept = default;

}  // namespace vbfmt
