// Reading a file's bytes once for every pass.
#include "vbfmt/source.h"

#include "vbfmt/encoding.h"

namespace vbfmt {

SourceText::SourceText(std::string_view source)
    : bytes(source),
      breaks(lineBreaksOf(source)),
      byteOrderMark(byteOrderMarkSize(source)),
      refusal(unsupportedEncodingReason(source)),
      header(findDesignerHeader(text(), breaks)) {}

}  // namespace vbfmt
