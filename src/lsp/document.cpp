// A document as the editor holds it, and positions in it.
#include "lsp/document.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "vbfmt/lineend.h"

namespace vbfmt {

using common::countLeadingBlanks;
using common::findFirstOf;
using common::withoutTrailingBlanks;

namespace {

// Converts positions, pairs of a line and a character, to byte offsets and back. TextDocument
// keeps the text beside a table of line starts, which its conversions read and which is rebuilt
// whenever the text is replaced. applyChange resolves both ends of a client's range before it
// touches the text, since both offsets refer to the text as it was. LfLines divides a text in a
// second way, at one chosen break byte and with line numbers from 1, so byte offsets are the
// common ground between the two.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the UTF-8 character that starts with `lead`.
std::size_t utf8Size(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0x80) return 1;
  if (byte >= 0xF0) return 4;
  return byte >= 0xE0 ? 3 : 2;
}

// The UTF-16 code units of the character that starts with `lead`: two for
// one outside the Basic Multilingual Plane.
std::size_t utf16Units(char lead) { return static_cast<unsigned char>(lead) >= 0xF0 ? 2 : 1; }

}  // namespace

std::size_t characterCount(std::string_view text, PositionEncoding encoding) {
  if (encoding == PositionEncoding::kUtf8) return text.size();
  std::size_t units = 0;
  // Only lead bytes count: a two-byte letter adds 1, and a four-byte character adds 2, a surrogate
  // pair.
  for (const char c : text) {
    if (!isContinuationByte(c)) units += utf16Units(c);
  }
  return units;
}

TextDocument::TextDocument(std::string text) : text_(std::move(text)) { findLines(); }

void TextDocument::findLines() {
  lineStarts_.assign(1, 0);
  const std::string_view text = text_;
  for (std::size_t at = findFirstOf<'\r', '\n'>(text, 0); at < text.size(); at = findFirstOf<'\r', '\n'>(text, at)) {
    // A CR LF is stepped over as one line end: "a\r\nb" gives the starts 0 and 3. A line end that
    // closes the text opens an empty last line.
    at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    lineStarts_.push_back(at);
  }
}

std::size_t TextDocument::lineEnd(std::size_t line) const {
  if (line + 1 == lineStarts_.size()) return text_.size();
  std::size_t end = lineStarts_[line + 1] - 1;
  // The first test keeps the look back within the line; at offset 0 it would read before the text.
  if (end > lineStarts_[line] && text_[end] == '\n' && text_[end - 1] == '\r') --end;
  return end;
}

std::optional<std::size_t> TextDocument::offsetOf(Position position, PositionEncoding encoding) const {
  if (position.line >= lineStarts_.size()) return std::nullopt;
  const std::size_t start = lineStarts_[position.line];
  const std::size_t end = lineEnd(position.line);
  if (encoding == PositionEncoding::kUtf8) {
    // The character is clipped to the line's length before it is added, so a huge number from the
    // client cannot overflow the sum.
    std::size_t at = start + std::min(position.character, end - start);
    while (at > start && isContinuationByte(text_[at])) --at;
    return at;
  }
  std::size_t at = start;
  for (std::size_t units = 0; at < end;) {
    const std::size_t next = units + utf16Units(text_[at]);
    // Stops before a character that would pass the position: with a two-unit character first on
    // the line, character 1 gives 0 + 2 > 1 and the offset stays at the line's start.
    if (next > position.character) break;
    units = next;
    at += utf8Size(text_[at]);
  }
  return std::min(at, end);
}

std::size_t TextDocument::lineOf(std::size_t offset) const {
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
}

Position TextDocument::positionOf(std::size_t offset, PositionEncoding encoding) const {
  const std::size_t line = lineOf(offset);
  const std::size_t start = lineStarts_[line];
  return {line, characterCount(std::string_view(text_).substr(start, offset - start), encoding)};
}

void TextDocument::replace(std::size_t begin, std::size_t end, std::string_view text) {
  text_.replace(begin, end - begin, text);
  findLines();
}

ChangeMade applyChange(TextDocument& document, Position start, Position end, std::string_view text,
                       PositionEncoding encoding, std::size_t largest) {
  const std::size_t size = document.text().size();
  const std::optional<std::size_t> begin = document.offsetOf(start, encoding);
  const std::optional<std::size_t> finish = document.offsetOf(end, encoding);
  // This must come before the size test, whose subtraction would wrap around for a reversed range.
  // A start past the last line with an end inside the text is refused here too.
  if (begin.value_or(size) > finish.value_or(size)) return ChangeMade::kRefused;
  if (size - (finish.value_or(size) - begin.value_or(size)) + text.size() > largest) return ChangeMade::kTooLarge;
  document.replace(begin.value_or(size), finish.value_or(size), text);
  return begin && finish ? ChangeMade::kInPlace : ChangeMade::kAtEnd;
}

// ---- Lines as vbfmt counts them ---------------------------------------------------

LfLines::LfLines(std::string_view text)
    : text_(text), lineBreak_(lineBreaksOf(text) == LineBreaks::kCr ? '\r' : '\n'), starts_(1, 0) {
  // A break that is the last byte opens no further line: "a\n" is one line here, but two in
  // TextDocument.
  for (std::size_t at = text.find(lineBreak_); at != std::string_view::npos && at + 1 < text.size();
       at = text.find(lineBreak_, at + 1)) {
    starts_.push_back(at + 1);
  }
}

std::size_t LfLines::textEnd(std::size_t line) const {
  const std::size_t i = index(line);
  std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
  if (end > starts_[i] && text_[end - 1] == lineBreak_) {
    --end;
    if (lineBreak_ == '\n' && end > starts_[i] && text_[end - 1] == '\r') --end;
  }
  return end;
}

std::size_t LfLines::contentStart(std::size_t line) const {
  const std::size_t start = this->start(line);
  return start + countLeadingBlanks(text_.substr(start, textEnd(line) - start));
}

std::size_t LfLines::contentEnd(std::size_t line) const {
  const std::size_t start = contentStart(line);
  // Measured from contentStart, so the end never falls before the start, even on a line of blanks
  // alone.
  return start + withoutTrailingBlanks(text_.substr(start, textEnd(line) - start)).size();
}

}  // namespace vbfmt
