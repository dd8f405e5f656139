// A file's bytes as vbfmt reads them, once, before any pass: where its
// lines break, the byte order mark it starts with, the designer header
// that opens it, and whether its encoding is one vbfmt formats. Every pass
// of a file takes these from here rather than finding them again.
#ifndef VBINDENT_VBFMT_SOURCE_H_
#define VBINDENT_VBFMT_SOURCE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "vbfmt/lineend.h"
#include "vbfmt/scan.h"

namespace vbfmt {

struct SourceText {
  // Reads `bytes`, which must outlive the SourceText.
  explicit SourceText(std::string_view bytes);

  std::string_view bytes;     // the whole file
  LineBreaks breaks;          // as lineBreaksOf says
  std::size_t byteOrderMark;  // the size of the UTF-8 byte order mark it starts with, or 0
  // Why its encoding is not formatted (see unsupportedEncodingReason), or
  // empty.
  std::string refusal;
  DesignerHeader header;  // of the text after the byte order mark

  // The bytes after the byte order mark.
  std::string_view text() const { return bytes.substr(byteOrderMark); }
  // The bytes after the byte order mark and the designer header.
  std::string_view code() const { return text().substr(header.size); }
};

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_SOURCE_H_
