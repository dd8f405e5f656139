// The source formatter's check of its own output: the formatted text must
// have the lines of the source, each equal to its source line but for the
// blanks at its start and those at its end that the style lets go, with
// the same line ends or those the style asks for. The check reads the
// source apart from the pass that formats it, so that a line lost,
// repeated, split or changed shows, and a CR of a line's text that would
// become part of a line end; it can follow a text as it is written, on a
// thread of its own.
#ifndef VBINDENT_VBFMT_CHECK_H_
#define VBINDENT_VBFMT_CHECK_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"
#include "vbfmt/source.h"
#include "vbfmt/style.h"

namespace vbfmt {

// What formatting one source in a style may change besides the blanks
// before each line.
struct Allowance {
  TrailingBlanks trailingBlanks = TrailingBlanks::kTrim;  // which trailing blanks may go
  std::optional<LineEnd> lineEnd{};                       // every line end becomes this
  FinalNewline finalNewline = FinalNewline::kKeep;
  std::optional<LineEnd> finalEnd{};  // under kInsert, what a last line without a line end gets

  bool operator==(const Allowance&) const = default;
};

// What formatting `source` in `style` may change. The line end a last line
// is given is end_of_line's, or else the one most of the file's lines end
// in.
Allowance allowanceOf(const SourceText& source, const Style& style);

// How the lines of a text written under `allowance` from a source whose
// lines break as `sourceBreaks` says break.
LineBreaks writtenBreaksOf(const Allowance& allowance, LineBreaks sourceBreaks);

// True if `after` has the lines of `before`, with their line ends, but for
// blanks at the start and end of each line; or as `allowance` says.
bool differsOnlyInBlanks(std::string_view before, std::string_view after, const Allowance& allowance = {});

// A check of a formatted text against its source, a line at a time, that
// can be taken up again as more of the text is written. It reads the
// source's bytes on its own, where its lines break included, so that what
// the formatter took from them is checked and not taken on trust.
class BlankCheck {
 public:
  explicit BlankCheck(std::string_view source, const Allowance& allowance = {});

  // Checks the lines of `written`, the formatted text so far, that were not
  // checked before, up to its last line end; with `complete`, all of it,
  // and then the source must have been seen to its end too.
  // Precondition: `written` starts with the text passed before.
  void advance(std::string_view written, bool complete);

  // True if every line checked so far is as it must be; after a complete
  // advance, if the whole text is.
  bool holds() const { return holds_; }

 private:
  // Matches `line`, a line of the source, at the front of `rest`, the text
  // from `written` on, and takes it off; `source` is the source after the
  // line. False if it does not match.
  bool matchLine(const SourceLine& line, std::string_view& source, std::string_view& rest, std::string_view written,
                 bool complete) const;

  // True if `line` is a blank line that formatting may leave out at the
  // end of the text.
  bool mayDrop(const SourceLine& line) const;

  // True if the last lines of the source, `source`, are all lines that
  // may be left out at the end of the text.
  bool mayDropAll(std::string_view source) const;

  std::string_view source_;
  Allowance allowance_;
  LineBreaks sourceBreaks_;
  LineBreaks writtenBreaks_;
  std::size_t sourceAt_ = 0;
  std::size_t writtenAt_ = 0;
  bool holds_ = true;
};

// Runs a BlankCheck on a thread of its own, following a text as it is
// written into a buffer that does not move while the check runs.
class ConcurrentBlankCheck {
 public:
  // Starts checking the text written to `buffer` against `source`.
  ConcurrentBlankCheck(std::string_view source, const Allowance& allowance, const char* buffer);
  ~ConcurrentBlankCheck() { stop(); }
  ConcurrentBlankCheck(const ConcurrentBlankCheck&) = delete;
  ConcurrentBlankCheck& operator=(const ConcurrentBlankCheck&) = delete;

  // Says that the buffer now holds `size` bytes, whole lines, to check.
  void written(std::size_t size);

  // True until stop: the buffer must not move while it is.
  bool running() const { return thread_.joinable(); }

  // Stops following the text and returns the check as far as it got, to be
  // taken up again on the whole text.
  BlankCheck stop();

 private:
  void follow();

  BlankCheck check_;
  const char* buffer_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint32_t> news_{0};  // counts calls to written and stop
  std::thread thread_;
};

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_CHECK_H_
