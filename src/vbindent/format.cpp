// The report formatter's indentation pass: every line normalised and
// marked where it stands, indented by its nesting, blank lines dropped.
#include "vbindent/format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vbindent {

using common::countLeadingBlanks;
using common::trim;

namespace {

// ---- The indentation pass -------------------------------------------------
//
// The formatted text is written over the code text it comes from, so that a
// large file needs little more memory than the larger of the two. Each line
// is normalised where it stands; output grows from the front of the buffer,
// and the unread input is moved towards the back whenever the output is
// about to catch up with it.

// Where the pass stands in its buffer: output at [0, written), the unread
// input from `read` to the end.
struct Progress {
  std::size_t written;
  std::size_t read;
};

// Moves the input from `from` (the line about to be written and all after
// it) further back in `buffer`, so that `need` bytes fit before it, plus
// room for the rest to grow the way what was done so far grew.
void moveInputBack(std::string& buffer, Progress& at, std::size_t from, std::size_t need, std::size_t inputSize) {
  const std::size_t remaining = buffer.size() - from;
  const std::size_t consumed = inputSize - std::min(inputSize, remaining);
  const std::size_t deficit = at.written + need - from;
  const std::size_t growth = at.written + need - std::min(consumed, at.written + need);
  // Early on a few lines say little about the whole file.
  constexpr std::size_t kMinimumSample = std::size_t{1} << 16;
  const auto expected = static_cast<std::size_t>(static_cast<double>(remaining) * static_cast<double>(growth) /
                                                 static_cast<double>(std::max(consumed, kMinimumSample)));
  const std::size_t shift = deficit + expected + remaining / 64 + 4096;
  buffer.resize(buffer.size() + shift);
  std::memmove(buffer.data() + from + shift, buffer.data() + from, remaining);
  at.read += shift;
}

}  // namespace

void formatCode(std::string& code, std::string_view indentUnit, LineEnds lineEnds) {
  if (code.empty()) return;
  // Every line ends in an LF, which ends the scans of normalizeInPlace. One
  // added here ends no line of the input: a CR before it stays.
  const bool addedLf = code.back() != '\n';
  if (addedLf) code.push_back('\n');
  const std::size_t inputSize = code.size();
  const std::string_view separator = lineEnds.separator;
  Progress at{0, 0};

  std::string indentation;  // indentUnit, as many times as a line has needed
  const std::size_t deepest = kMaxIndentUnits * indentUnit.size();
  int level = 0;
  bool continuation = false;
  while (at.read < code.size()) {
    char* const line = code.data() + at.read;
    const char* const end = code.data() + code.size();
    // Normalising from the first non-blank byte keeps most lines from
    // moving until they go to their place in the output.
    const std::size_t lead = countLeadingBlanks(std::string_view(line, static_cast<std::size_t>(end - line)));
    const CrRule cr{lineEnds.dropCrBeforeLf, addedLf ? end - 1 : nullptr};
    const Scan scan = normalizeInPlace(line + lead, end, lead > 0 && line[lead - 1] == ' ', cr);
    std::size_t from = at.read + lead;  // where the normalised text is
    at.read = from + scan.length + 1;
    const std::string_view text(line + lead, scan.size);
    const int mark = blockKind(text) | (scan.continued ? kContinued : 0);

    int indent = level;
    switch (mark & kKindMask) {
      case kClosesBlock:
        indent = --level;
        break;
      case kMiddleOfBlock:
        indent = level - 1;
        break;
      case kOpensBlock:
        ++level;
        break;
      default:
        break;
    }
    // The line after a continued one stands one unit further in, which
    // also sets a closing line there level with the body it closes.
    if (continuation) {
      ++indent;
    } else {
      indent = std::max(indent, 0);
    }
    continuation = (mark & kContinued) != 0;
    level = std::max(level, 0);  // surplus closers do not nest below zero
    if (trim(text).empty()) continue;

    // The indentation grows as deeper lines need it, up to the deepest.
    // (Taken from its size rather than from the constant bound, so that
    // the compiler does not copy it with a string instruction, which costs
    // more for the few bytes of most lines than a call to memcpy.)
    const std::size_t wanted = static_cast<std::size_t>(indent) * indentUnit.size();
    while (indentation.size() < wanted && indentation.size() < deepest) indentation.append(indentUnit);
    const std::size_t width = std::min(wanted, indentation.size());
    const std::size_t head = separator.size() + width;
    if (at.written + head > from) {
      const std::size_t before = at.read;
      moveInputBack(code, at, from, head, inputSize);
      from += at.read - before;
    }
    char* const out = code.data() + at.written;
    std::memmove(out + head, code.data() + from, scan.size);
    std::memcpy(out, separator.data(), separator.size());
    std::char_traits<char>::copy(out + separator.size(), indentation.data(), width);
    at.written += head + scan.size;
  }
  code.resize(at.written);
}

}  // namespace vbindent
