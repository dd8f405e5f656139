// Decompression of the compressed containers a VBA project keeps its `dir`
// stream and its modules' source in: a signature byte, then chunks of at
// most 4096 bytes of text each, raw or compressed with literals and copy
// tokens. No library reads this format, so it is written here, small, and
// fuzzed; every token that points outside its chunk is refused.
#ifndef VBINDENT_OFFICE_DECOMPRESS_H_
#define VBINDENT_OFFICE_DECOMPRESS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace office {

// What decompressing a container gave: its text, or why it could not.
struct Decompressed {
  std::string text;
  std::string error;  // empty on success; otherwise one line, no file name
};

// Decompresses the container `compressed`. Refuses (with a reason) a
// missing signature, a chunk header of the wrong shape, a raw chunk cut
// short, a copy token cut short or reaching before its chunk, a chunk that
// decompresses to more than 4096 bytes, and a text of more than
// `maxBytes` bytes. The last chunk may be cut short by the end of the data,
// as writers leave it. Takes time and memory in proportion to the result.
Decompressed decompress(std::string_view compressed, std::size_t maxBytes);

}  // namespace office

#endif  // VBINDENT_OFFICE_DECOMPRESS_H_
