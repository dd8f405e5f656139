// A document as the editor holds it, and positions in it: lines as the
// Language Server Protocol counts them (ended by LF, CR LF or CR) and
// characters in UTF-16 code units or UTF-8 bytes, as agreed with the client.
#ifndef VBINDENT_LSP_DOCUMENT_H_
#define VBINDENT_LSP_DOCUMENT_H_

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vbfmt {

enum class PositionEncoding { kUtf16, kUtf8 };

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;

  bool operator==(const Position&) const = default;
};

// The text of a document, valid UTF-8, with the offsets of its lines.
class TextDocument {
 public:
  explicit TextDocument(std::string text);

  const std::string& text() const { return text_; }
  std::size_t lineCount() const { return lineStarts_.size(); }

  // The offset at which line `line` starts, and at which its text ends,
  // before its line end. Precondition: `line` < lineCount().
  std::size_t lineStart(std::size_t line) const { return lineStarts_[line]; }
  std::size_t lineEnd(std::size_t line) const;

  // The offset of `position`: a character past the end of its line is the
  // end of the line, and one inside a character is its start. Nothing for
  // a line past the last.
  std::optional<std::size_t> offsetOf(Position position, PositionEncoding encoding) const;

  // The position of `offset`. Precondition: `offset` <= text().size(), and
  // it is not inside a character or between a CR and its LF.
  Position positionOf(std::size_t offset, PositionEncoding encoding) const;

  // The line that `offset` lies on. Precondition: `offset` <= text().size().
  std::size_t lineOf(std::size_t offset) const;

  // Replaces the bytes [begin, end) by `text`, valid UTF-8.
  // Precondition: begin <= end <= text().size().
  void replace(std::size_t begin, std::size_t end, std::string_view text);

 private:
  void findLines();

  std::string text_;
  std::vector<std::size_t> lineStarts_;
};

// How a change a client sent to a range of a document was made.
enum class ChangeMade {
  kInPlace,
  kAtEnd,     // a position on a line past the last stood for the end of the document
  kRefused,   // the range ends before it starts; nothing changed
  kTooLarge,  // the document would grow past the size given; nothing changed
};

// Replaces the range from `start` to `end` of `document` by `text`, valid
// UTF-8, as a client's incremental change asks: positions as offsetOf
// reads them, one on a line past the last at the end of the document.
// Nothing changes if the document would grow past `largest` bytes.
ChangeMade applyChange(TextDocument& document, Position start, Position end, std::string_view text,
                       PositionEncoding encoding, std::size_t largest);

// The characters of `text`, valid UTF-8, in `encoding`.
std::size_t characterCount(std::string_view text, PositionEncoding encoding);

// ---- Lines as vbfmt counts them ---------------------------------------------------

// The lines of a text as vbfmt counts them in its messages and outlines:
// ended by LF, a CR before it belonging to the line end; in a text of lone
// CRs, one that holds CRs and no LF, ended by CR (see lineBreaksOf).
class LfLines {
 public:
  explicit LfLines(std::string_view text);

  std::size_t count() const { return starts_.size(); }

  // The offsets at which line `line` (1-based) starts, at which its text
  // ends before its line end, and at which its text ends without the
  // blanks around it begins and ends. Line 0 is line 1, and a line past the
  // last is the last.
  std::size_t start(std::size_t line) const { return starts_[index(line)]; }
  std::size_t textEnd(std::size_t line) const;
  std::size_t contentStart(std::size_t line) const;
  std::size_t contentEnd(std::size_t line) const;

 private:
  std::size_t index(std::size_t line) const { return std::clamp<std::size_t>(line, 1, starts_.size()) - 1; }

  std::string_view text_;
  char lineBreak_;  // the byte that ends a line
  std::vector<std::size_t> starts_;
};

}  // namespace vbfmt

#endif  // VBINDENT_LSP_DOCUMENT_H_
