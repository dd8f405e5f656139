// A document formatted as vbfmt formats a file: in the style its settings
// give or, where they say to keep the file's style, in the style most of
// its own lines follow. Every driver formats through here, so that the
// command line, the editor and the page give the same bytes.
#ifndef VBINDENT_VBFMT_DOCUMENT_H_
#define VBINDENT_VBFMT_DOCUMENT_H_

#include <string_view>

#include "vbfmt/indent.h"
#include "vbfmt/settings.h"

// The style `source`, the bytes of a file, is formatted in under
// `settings`.
Style documentStyle(std::string_view source, const Settings& settings);

// Formats `source` under `settings` into `result`, whose text keeps the
// room it has; with `force`, also when its blocks do not balance (see
// formatSource). Text in UTF-16 or UTF-32, by its byte order mark or its
// shape, is refused whatever `force` says: `result.refusal` then says why
// (see unsupportedEncodingReason), and its text is the source.
void formatDocument(std::string_view source, const Settings& settings, bool force, FormatResult& result);

#endif  // VBINDENT_VBFMT_DOCUMENT_H_
