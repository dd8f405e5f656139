// The encoding a source file is in, by its byte order mark or, without
// one, by the shape of its first bytes. vbfmt reads 8-bit text in any code
// page, and UTF-8; text in UTF-16 or UTF-32 is not 8-bit text (half of a
// character may look like a blank or a line end). SourceText holds the
// refusal unsupportedEncodingReason gives, and vbfmt::formatFile refuses
// such text before formatting, rather than damage it, so that every driver
// presents the refusal in the same words.
#ifndef VBINDENT_VBFMT_ENCODING_H_
#define VBINDENT_VBFMT_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vbfmt {

// The encodings a byte order mark names; the shape of text without one
// tells the UTF-16 and UTF-32 ones.
enum class MarkedEncoding {
  kNone,  // no byte order mark: 8-bit text in some code page
  kUtf8,
  kUtf16LittleEndian,
  kUtf16BigEndian,
  kUtf32LittleEndian,
  kUtf32BigEndian,
};

// The encoding whose byte order mark `source` starts with. UTF-32LE's mark
// (FF FE 00 00) starts with UTF-16LE's (FF FE) and is taken as UTF-32LE.
MarkedEncoding markedEncoding(std::string_view source);

// How many bytes from its start encodingByShape looks at.
inline constexpr std::size_t kShapeSample = 4096;

// The UTF-16 or UTF-32 encoding that the first kShapeSample bytes of
// `source` have the shape of, or kNone. Characters below U+0100, which the
// keywords and names of Visual Basic are, have NUL high bytes: in UTF-16LE
// NUL is at most odd offsets and few even ones, in UTF-32LE at most
// offsets 2 and 3 (mod 4) and few offsets 0, and the other way round for
// the big-endian ones. 8-bit text holds NUL only in the odd string, so
// never has that shape. Text mostly of characters from U+0100 up (whole
// lines of Cyrillic or CJK) may not have it either, and is not told.
MarkedEncoding encodingByShape(std::string_view source);

// The usual name of `encoding`, as "UTF-16LE"; empty for kNone.
std::string_view encodingName(MarkedEncoding encoding);

// Why `source` cannot be formatted as 8-bit text: a one-line reason naming
// the encoding its byte order mark or its shape gives, or an empty string
// for 8-bit text and UTF-8. Reads at most kShapeSample bytes.
std::string unsupportedEncodingReason(std::string_view source);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_ENCODING_H_
