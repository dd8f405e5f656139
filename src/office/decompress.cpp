// Decompression of compressed containers, chunk by chunk.
#include "office/decompress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace office {
namespace {

constexpr std::size_t kChunkText = 4096;

std::uint16_t le16(std::string_view data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1])
                                                                               << 8);
}

// Decompresses the body of one compressed chunk, `body`, onto `out`.
// Returns an empty string, or why the chunk is refused. The chunk's text
// is built in a buffer of its largest size and appended once: a copy
// token then costs one bounds check and, unless it overlaps what it
// writes, one memcpy, where growing `out` a byte at a time cost a
// capacity check and a terminator per byte.
std::string decompressChunkBody(std::string_view body, std::size_t maxBytes, std::string& out) {
  std::array<char, kChunkText> chunk;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  const std::size_t before = out.size();
  std::size_t done = 0;
  std::size_t at = 0;
  while (at < body.size()) {
    const auto flags = static_cast<unsigned char>(body[at++]);
    for (int bit = 0; bit < 8 && at < body.size(); ++bit) {
      if ((flags >> bit & 1) == 0) {
        if (done == kChunkText) return "a chunk decompresses to more than 4096 bytes";
        if (before + done == maxBytes) return "the text is larger than " + std::to_string(maxBytes) + " bytes";
        chunk[done++] = body[at++];
        continue;
      }
      if (body.size() - at < 2) return "a copy token is cut short";
      const std::uint16_t token = le16(body, at);
      at += 2;
      if (done == 0) return "a copy token points before its chunk";
      // The offset takes as many bits as the chunk's text so far needs,
      // four at least; the length takes the rest.
      const int bits = std::max(static_cast<int>(std::bit_width(done - 1)), 4);
      const std::size_t length = (token & (0xFFFFu >> bits)) + 3;
      const std::size_t offset = (token >> (16 - bits)) + 1;
      if (offset > done) return "a copy token points before its chunk";
      if (done + length > kChunkText) return "a chunk decompresses to more than 4096 bytes";
      if (maxBytes - (before + done) < length) {
        return "the text is larger than " + std::to_string(maxBytes) + " bytes";
      }
      if (offset >= length) {
        std::memcpy(chunk.data() + done, chunk.data() + done - offset, length);
      } else {
        // Byte by byte: the copy overlaps what it writes.
        for (std::size_t i = 0; i < length; ++i) chunk[done + i] = chunk[done + i - offset];
      }
      done += length;
    }
  }
  out.append(chunk.data(), done);
  return {};
}

}  // namespace

Decompressed decompress(std::string_view compressed, std::size_t maxBytes) {
  Decompressed result;
  if (compressed.empty() || compressed[0] != 1) {
    result.error = "a compressed container does not start with 0x01";
    return result;
  }
  std::size_t at = 1;
  while (at < compressed.size()) {
    if (compressed.size() - at < 2) {
      result.error = "a chunk header is cut short";
      return result;
    }
    const std::uint16_t header = le16(compressed, at);
    if ((header >> 12 & 7) != 3) {
      result.error = "a chunk header has a wrong signature";
      return result;
    }
    const std::size_t size = (header & 0x0FFFu) + 3;
    const std::size_t end = std::min(at + size, compressed.size());
    const std::string_view body = compressed.substr(at + 2, end - (at + 2));
    if ((header >> 15) == 0) {
      if (size != kChunkText + 2 || body.size() != kChunkText) {
        result.error = "a raw chunk does not hold 4096 bytes";
        return result;
      }
      if (maxBytes - result.text.size() < kChunkText) {
        result.error = "the text is larger than " + std::to_string(maxBytes) + " bytes";
        return result;
      }
      result.text.append(body);
    } else if (std::string error = decompressChunkBody(body, maxBytes, result.text); !error.empty()) {
      result.error = std::move(error);
      return result;
    }
    at = end;
  }
  return result;
}

}  // namespace office
