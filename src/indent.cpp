// The source formatter's indentation pass.
#include "indent.h"

#include <new>
#include <span>
#include <string_view>

#include "io.h"
#include "place.h"
#include "scan.h"
#include "text.h"

namespace {

// Writes the placed lines re-indented in a style.
class IndentWriter : public LineSink {
 public:
  IndentWriter(const Style& style, std::string& out) : style_(style), out_(out) {}

  void verbatim(std::string_view bytes) override { out_.append(bytes); }

  void blank(const SourceLine& line) override { out_.append(line.end); }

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
  }

 private:
  void write(const SourceLine& line, std::size_t column) {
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
  IndentWriter writer(style, result.text);
  // Without force a fault means the source stays as it is, so writing on
  // past it would be wasted.
  result.faults = placeSource(source, writer, !force);
  if (!result.faults.empty() && !force) {
    result.text.assign(source);
  } else if (!differsOnlyInBlanks(source, result.text)) {
    result.text.assign(source);
    result.internalError = true;
  }
}

// Walks both texts a line at a time: each line of `before` must reappear
// in `after` as its content between blanks, then its own line end.
bool differsOnlyInBlanks(std::string_view before, std::string_view after) {
  const std::size_t bom = byteOrderMarkSize(before);
  if (byteOrderMarkSize(after) != bom) return false;
  before.remove_prefix(bom);
  after.remove_prefix(bom);
  while (!before.empty()) {
    const SourceLine line = takeLine(before);
    after.remove_prefix(countLeadingBlanks(after));
    if (!after.starts_with(line.content)) return false;
    after.remove_prefix(line.content.size());
    after.remove_prefix(countLeadingBlanks(after));
    if (!after.starts_with(line.end)) return false;
    after.remove_prefix(line.end.size());
  }
  return after.empty();
}
