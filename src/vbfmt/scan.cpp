// The source formatter's line scanner.
#include "vbfmt/scan.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"

// ---- Physical lines ---------------------------------------------------------

namespace vbfmt {

using common::countLeadingBlanks;
using common::equalsIgnoringCase;
using common::findFirstOf;
using common::isAsciiDigit;
using common::isAsciiLetter;
using common::isBlank;
using common::isWordByte;
using common::startsWithIgnoringCase;
using common::withoutBlanks;
using common::withoutTrailingBlanks;

SourceLine takeLine(std::string_view& rest, LineBreaks breaks) {
  const char* const data = rest.data();
  const char breakByte = breaks == LineBreaks::kCr ? '\r' : '\n';
  const auto* found = static_cast<const char*>(std::memchr(data, breakByte, rest.size()));
  const std::size_t lineEnd = found == nullptr ? rest.size() : static_cast<std::size_t>(found - data) + 1;
  std::size_t textEnd = found == nullptr ? lineEnd : lineEnd - 1;
  if (found != nullptr && breaks == LineBreaks::kLf && textEnd > 0 && data[textEnd - 1] == '\r') --textEnd;
  const std::string_view text(data, textEnd);
  rest = std::string_view(data + lineEnd, rest.size() - lineEnd);
  std::string_view content = withoutBlanks(text);
  // Blanks after a CR that ends the text keep it from being part of the
  // line end, or of one a last line is given; without them the line would
  // end differently.
  if (content.ends_with('\r') && content.data() + content.size() < text.data() + text.size()) {
    content = text.substr(static_cast<std::size_t>(content.data() - data));
  }
  return {text, content, std::string_view(data + textEnd, lineEnd - textEnd)};
}

std::size_t byteOrderMarkSize(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

std::size_t indentColumns(std::string_view text, std::size_t tabWidth) {
  std::size_t columns = 0;
  for (char c : text) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      columns += tabWidth - columns % tabWidth;
    } else {
      break;
    }
  }
  return columns;
}

bool endsInContinuation(std::string_view text) {
  return !text.empty() && text.back() == '_' && (text.size() == 1 || isBlank(text[text.size() - 2]));
}

// ---- The designer header ----------------------------------------------------

namespace {

// The word `text` starts with: its leading run of word bytes.
std::string_view firstWord(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && isWordByte(text[n])) ++n;
  return text.substr(0, n);
}

// How a line of the designer header changes the depth of Begin blocks.
int headerDepthChange(std::string_view word) {
  if (equalsIgnoringCase(word, "begin") || equalsIgnoringCase(word, "beginproperty")) return 1;
  if (equalsIgnoringCase(word, "end") || equalsIgnoringCase(word, "endproperty")) return -1;
  return 0;
}

// True for a line that may stand in the header outside Begin blocks.
bool isHeaderLine(std::string_view text, std::string_view word, bool designer) {
  if (equalsIgnoringCase(word, "attribute")) {
    std::string_view rest = text.substr(word.size());
    rest.remove_prefix(countLeadingBlanks(rest));
    return startsWithIgnoringCase(rest, "vb_");
  }
  return designer && equalsIgnoringCase(word, "object");
}

}  // namespace

DesignerHeader findDesignerHeader(std::string_view text, LineBreaks breaks) {
  DesignerHeader header;
  std::string_view rest = text;
  bool designer = false;
  int depth = 0;
  std::size_t openedAt = 0;
  while (!rest.empty()) {
    const std::string_view before = rest;
    const SourceLine line = takeLine(rest, breaks);
    const std::string_view word = firstWord(line.content);
    const std::size_t number = header.lines + 1;
    if (depth > 0) {
      depth += headerDepthChange(word);
    } else if (number == 1 && equalsIgnoringCase(word, "version")) {
      designer = true;
    } else if (designer && headerDepthChange(word) > 0) {
      depth = 1;
      openedAt = number;
    } else if (!isHeaderLine(line.content, word, designer)) {
      rest = before;
      break;
    }
    header.lines = number;
    header.size = text.size() - rest.size();
  }
  if (depth > 0) header.unclosedLine = openedAt;
  return header;
}

// ---- Logical lines and statements --------------------------------------------

namespace {

// If a date literal starts at text[i], a '#', the index just past its
// closing '#'; otherwise i. A date literal holds digits, letters (month
// names, AM and PM), / - , . and blanks, and colons only between digits
// (12:30:00). So "#1, , x: Put #1" is a file number and no date.
std::size_t skipDateLiteral(std::string_view text, std::size_t i) {
  bool digits = false;
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    const char c = text[j];
    if (c == '#') return digits ? j + 1 : i;
    if (isAsciiDigit(c)) {
      digits = true;
    } else if (c == ':') {
      if (!isAsciiDigit(text[j - 1]) || j + 1 == text.size() || !isAsciiDigit(text[j + 1])) return i;
    } else if (!isAsciiLetter(c) && !isBlank(c) && c != '/' && c != '-' && c != ',' && c != '.') {
      return i;
    }
  }
  return i;
}

// True if a Rem statement starts `text`.
bool startsWithRem(std::string_view text) {
  return startsWithIgnoringCase(text, "rem") && (text.size() == 3 || isBlank(text[3]));
}

}  // namespace

std::size_t lineNumberSize(std::string_view text) {
  if (text.empty() || !isAsciiDigit(text[0])) return 0;
  std::size_t n = 0;
  while (n < text.size() && isAsciiDigit(text[n])) ++n;
  if (n == 0 || (n < text.size() && !isBlank(text[n]))) return 0;
  return n + countLeadingBlanks(text.substr(n));
}

bool LogicalLine::start(std::string_view text) {
  first_ = {};
  joined_.clear();
  stops_.clear();
  inComment_ = false;
  return scan(text, true, true);
}

bool LogicalLine::extend(std::string_view text) {
  if (inComment_) {
    if (textSpans_ != nullptr) textSpans_->push_back(text);
    return endsInContinuation(text);
  }
  // After a colon that ends the line before, a statement starts here.
  const std::string_view code = withoutTrailingBlanks(joined_);
  const bool statementStart = code.empty() || (!stops_.empty() && stops_.back() + 1 == code.size());
  return scan(text, false, statementStart);
}

bool LogicalLine::scan(std::string_view text, bool firstLine, bool statementStart) {
  const auto base = static_cast<std::uint32_t>(joined_.size());
  std::size_t codeEnd = text.size();
  bool openLiteral = false;
  std::size_t i = firstLine ? lineNumberSize(text) : 0;
  for (;;) {
    if (statementStart && startsWithRem(text.substr(i))) {
      codeEnd = i;
      inComment_ = true;
      if (textSpans_ != nullptr) textSpans_->push_back(text.substr(i + 3));
      break;
    }
    statementStart = false;
    // Literals, comments, separators, date literals and bracketed names
    // start with these.
    i = findFirstOf<'"', '\'', ':', '#', '['>(text, i);
    if (i == text.size()) break;
    const char c = text[i];
    if (c == '\'') {
      codeEnd = i;
      inComment_ = true;
      if (textSpans_ != nullptr) textSpans_->push_back(text.substr(i));
      break;
    }
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      openLiteral = close == std::string_view::npos;
      const std::size_t end = openLiteral ? text.size() : close + 1;
      if (textSpans_ != nullptr) textSpans_->push_back(text.substr(i, end - i));
      i = end;
    } else if (c == ':') {
      if (i + 1 < text.size() && text[i + 1] == '=') {
        i += 2;
        continue;
      }
      stops_.push_back(base + static_cast<std::uint32_t>(i));
      ++i;
      i += countLeadingBlanks(text.substr(i));
      statementStart = true;
    } else if (c == '#' && (i == 0 || !isWordByte(text[i - 1]))) {
      i = std::max(skipDateLiteral(text, i), i + 1);
    } else if (c == '[' && (i == 0 || !isWordByte(text[i - 1]))) {
      // A '[' right after a byte of a name is no bracket: in Shift-JIS,
      // GBK and Big5 it is the second byte of a character (as in the
      // Shift-JIS 0x81 0x5B), whose first byte is 0x81 or above. A ']'
      // that is such a second byte ends a bracketed name early, which does
      // no harm: what is left of the name starts nothing.
      const std::size_t close = text.find(']', i + 1);
      i = close == std::string_view::npos ? i + 1 : close + 1;
    } else {
      ++i;
    }
  }
  // A continuation mark in a comment continues the comment; one in an open
  // literal is part of the literal.
  const bool continued = !openLiteral && endsInContinuation(text);
  std::string_view code = text.substr(0, codeEnd);
  if (continued && !inComment_) code.remove_suffix(1);
  code = withoutTrailingBlanks(code);
  if (!continued && base == 0 && joined_.empty()) {
    first_ = code;
    return false;
  }
  joined_.append(code);
  joined_.push_back(' ');
  return continued;
}

std::string_view LogicalLine::statement(std::size_t i) const {
  const std::string_view all = code();
  if (stops_.empty()) return joined_.empty() ? all : withoutBlanks(all);
  const std::size_t from = i == 0 ? 0 : stops_[i - 1] + 1;
  const std::size_t to = i == stops_.size() ? all.size() : stops_[i];
  std::string_view s = withoutTrailingBlanks(all.substr(from, to - from));
  s.remove_prefix(countLeadingBlanks(s));
  return s;
}

void takeLogicalLine(const SourceLine& first, std::string_view& rest, LineBreaks breaks, LogicalLine& logical,
                     std::vector<SourceLine>& lines) {
  lines.clear();
  lines.push_back(first);
  bool continued = logical.start(first.content);
  while (continued && !rest.empty()) {
    std::string_view after = rest;
    const SourceLine next = takeLine(after, breaks);
    if (next.content.empty()) break;
    rest = after;
    lines.push_back(next);
    continued = logical.extend(next.content);
  }
}

}  // namespace vbfmt
