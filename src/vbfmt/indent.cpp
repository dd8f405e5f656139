// The source formatter's indentation pass.
#include "vbfmt/indent.h"

#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "common/io.h"
#include "common/text.h"
#include "vbfmt/check.h"
#include "vbfmt/place.h"
#include "vbfmt/scan.h"

namespace {

// Files this large are checked on a second thread while they are written.
constexpr std::size_t kConcurrentCheckSize = std::size_t{1} << 20;

// How much new text the check is told of at a time.
constexpr std::size_t kCheckStep = std::size_t{1} << 16;

// Writes the placed lines re-indented in a style, telling a check that
// follows the text as it is written about the whole lines written.
class IndentWriter : public LineSink {
 public:
  IndentWriter(const Style& style, std::string& out, ConcurrentBlankCheck* check)
      : style_(style), out_(out), check_(check) {}

  void verbatim(std::string_view bytes) override {
    makeRoom(bytes.size());
    out_.append(bytes);
  }

  void blank(const SourceLine& line) override {
    makeRoom(line.end.size());
    out_.append(line.end);
    tellCheck();
  }

  // A later line of a continued statement keeps its offset from the first
  // when it stood further in, and stands one level in from it otherwise.
  void place(std::span<const SourceLine> lines, const Nesting& nesting, Placement placement) override {
    const std::size_t column = columnOf(nesting, placement, style_);
    const std::size_t firstColumns = lines.size() > 1 ? indentColumns(lines[0].text, style_.tabWidth) : 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::size_t at = column;
      if (i > 0) {
        const std::size_t columns = indentColumns(lines[i].text, style_.tabWidth);
        at += columns > firstColumns ? columns - firstColumns : style_.indentWidth;
      }
      write(lines[i], at);
    }
    tellCheck();
  }

 private:
  // The buffer a check follows must not move: before text would outgrow
  // it, the check stops, and takes up the rest once the text is whole.
  void makeRoom(std::size_t bytes) {
    if (check_ != nullptr && check_->running() && out_.size() + bytes > out_.capacity()) check_->stop();
  }

  void tellCheck() {
    if (check_ != nullptr && out_.size() - told_ >= kCheckStep) {
      told_ = out_.size();
      check_->written(told_);
    }
  }

  void write(const SourceLine& line, std::size_t column) {
    // A column needs at most a blank a column; content and line end follow.
    makeRoom(column + line.text.size() + line.end.size());
    // Text that starts like a byte order mark must not come to start the
    // file, where it would be read as one: such a line keeps its blanks.
    if (out_.empty() && byteOrderMarkSize(line.content) > 0) {
      out_.append(line.text.substr(0, countLeadingBlanks(line.text)));
    } else {
      appendIndent(out_, column, style_);
    }
    // Most lines have no trailing blanks: content and line end in one go.
    if (line.content.data() + line.content.size() == line.end.data()) {
      out_.append(line.content.data(), line.content.size() + line.end.size());
    } else {
      out_.append(line.content).append(line.end);
    }
  }

  const Style& style_;
  std::string& out_;
  ConcurrentBlankCheck* check_;
  std::size_t told_ = 0;
};

}  // namespace

FormatResult formatSource(std::string_view source, const Style& style, bool force) {
  FormatResult result;
  formatSource(source, style, force, result);
  return result;
}

void formatSource(std::string_view source, const Style& style, bool force, FormatResult& result) {
  result.text.clear();
  result.faults.clear();
  result.internalError = false;
  // Re-indenting rarely more than doubles a file. Room not written to
  // costs no memory, and a file that outgrows it moves once.
  const std::size_t room = 2 * source.size() + 4096;
  if (result.text.capacity() < room) {
    try {
      reserveLargeBuffer(result.text, room);
    } catch (const std::bad_alloc&) {
      result.text.reserve(source.size() + source.size() / 4 + 4096);
    }
  }
  // A large file is checked on a second thread as it is written.
  std::optional<ConcurrentBlankCheck> concurrent;
  if (source.size() >= kConcurrentCheckSize) {
    try {
      concurrent.emplace(source, result.text.data());
    } catch (const std::system_error&) {
      // No thread to be had (a limit on processes, no memory, a build
      // without threads): the check runs on this one when the text is done.
    }
  }
  IndentWriter writer(style, result.text, concurrent ? &*concurrent : nullptr);
  // Without force a fault means the source stays as it is, so writing on
  // past it would be wasted.
  result.faults = placeSource(source, writer, !force);
  BlankCheck check = concurrent ? concurrent->stop() : BlankCheck(source);
  if (!result.faults.empty() && !force) {
    result.text.assign(source);
    return;
  }
  check.advance(result.text, true);
  if (!check.holds()) {
    result.text.assign(source);
    result.internalError = true;
  }
}
