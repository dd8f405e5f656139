// The encoding a source file starts in, by its byte order mark. vbfmt reads
// 8-bit text in any code page, and UTF-8; text in UTF-16 or UTF-32 is not
// 8-bit text (half of a character may look like a blank or a line end), so
// every driver refuses it before formatting, rather than damage it.
#ifndef VBINDENT_VBFMT_ENCODING_H_
#define VBINDENT_VBFMT_ENCODING_H_

#include <string>
#include <string_view>

// The encodings a byte order mark names.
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

// The usual name of `encoding`, as "UTF-16LE"; empty for kNone.
std::string_view encodingName(MarkedEncoding encoding);

// Why `source` cannot be formatted as 8-bit text: a one-line reason naming
// the encoding its byte order mark gives, or an empty string for 8-bit
// text and UTF-8.
std::string unsupportedEncodingReason(std::string_view source);

#endif  // VBINDENT_VBFMT_ENCODING_H_
