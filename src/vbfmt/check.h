// The source formatter's check of its own output: the formatted text must
// have the lines of the source, with the same line ends, each equal to its
// source line but for blanks at its start and end. The check reads the
// source apart from the pass that formats it, so that a line lost,
// repeated, split or changed shows; it can follow a text as it is written,
// on a thread of its own.
#ifndef VBINDENT_VBFMT_CHECK_H_
#define VBINDENT_VBFMT_CHECK_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

// True if `after` has the lines of `before`, with the same line ends, but
// for blanks at the start and end of each line.
bool differsOnlyInBlanks(std::string_view before, std::string_view after);

// A check of a formatted text against its source, a line at a time, that
// can be taken up again as more of the text is written.
class BlankCheck {
 public:
  explicit BlankCheck(std::string_view source) : source_(source) {}

  // Checks the lines of `written`, the formatted text so far, that were not
  // checked before, up to its last line end; with `complete`, all of it,
  // and then the source must have been seen to its end too.
  // Precondition: `written` starts with the text passed before.
  void advance(std::string_view written, bool complete);

  // True if every line checked so far is as it must be; after a complete
  // advance, if the whole text is.
  bool holds() const { return holds_; }

 private:
  std::string_view source_;
  std::size_t sourceAt_ = 0;
  std::size_t writtenAt_ = 0;
  bool holds_ = true;
};

// Runs a BlankCheck on a thread of its own, following a text as it is
// written into a buffer that does not move while the check runs.
class ConcurrentBlankCheck {
 public:
  // Starts checking the text written to `buffer` against `source`.
  ConcurrentBlankCheck(std::string_view source, const char* buffer);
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

#endif  // VBINDENT_VBFMT_CHECK_H_
