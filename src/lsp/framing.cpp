// The base protocol of the Language Server Protocol.
#include "lsp/framing.h"

#include <charconv>

#include "common/text.h"

namespace vbfmt {

using common::startsWithIgnoringCase;
using common::withoutBlanks;

namespace {

// True if `line` is the header field `lowerName` (any case), and sets
// `value` to what follows its colon, without blanks at either end.
bool isField(std::string_view line, std::string_view lowerName, std::string_view& value) {
  if (!startsWithIgnoringCase(line, lowerName) || line.size() == lowerName.size() || line[lowerName.size()] != ':') {
    return false;
  }
  value = withoutBlanks(line.substr(lowerName.size() + 1));
  return true;
}

}  // namespace

void MessageReader::feed(std::string_view bytes) {
  if (skipping_ > 0) {
    const std::size_t dropped = std::min(skipping_, bytes.size());
    skipping_ -= dropped;
    bytes.remove_prefix(dropped);
  }
  if (skippingHeader_) bytes = dropHeaderRest(bytes);
  compact();
  buffer_.append(bytes);
}

// Drops the start of `bytes` that belongs to an oversized header, up to
// and with the blank line that ends it; returns the rest.
std::string_view MessageReader::dropHeaderRest(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n') {
      if (atLineStart_) {
        skippingHeader_ = false;
        return bytes.substr(at + 1);
      }
      atLineStart_ = true;
    } else if (bytes[at] != '\r') {
      atLineStart_ = false;
    }
  }
  return {};
}

// Drops the bytes read, once they are the larger part of the buffer, so
// that the buffer holds little more than one message and is moved seldom.
void MessageReader::compact() {
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

MessageReader::Event MessageReader::next() {
  if (bodySize_ == kNoBody) {
    Event header = readHeader();
    if (header.kind != Event::Kind::kNone || bodySize_ == kNoBody) return header;
  }
  if (buffer_.size() - start_ < bodySize_) return {};
  Event message{Event::Kind::kMessage, buffer_.substr(start_, bodySize_)};
  start_ += bodySize_;
  bodySize_ = kNoBody;
  return message;
}

// Reads the header lines up to the blank line that ends them. Sets
// bodySize_ for a header that gives a size within bounds; reports any other.
MessageReader::Event MessageReader::readHeader() {
  std::size_t at = start_;
  std::string_view size;
  bool sized = false;
  bool differ = false;
  for (;;) {
    const std::size_t lf = buffer_.find('\n', at);
    if (lf == std::string::npos) {
      if (buffer_.size() - start_ <= kMaxMessageHeader) return {};
      // What is here holds no blank line: the header goes on past it.
      const std::string_view rest(buffer_.data() + at, buffer_.size() - at);
      skippingHeader_ = true;
      atLineStart_ = at > start_ && (rest.empty() || rest == "\r");
      buffer_.clear();
      start_ = 0;
      return {Event::Kind::kProblem, "a message header longer than 64 KiB; skipped"};
    }
    std::string_view line(buffer_.data() + at, lf - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    at = lf + 1;
    if (line.empty()) break;
    std::string_view value;
    if (isField(line, "content-length", value)) {
      differ = differ || (sized && value != size);
      size = value;
      sized = true;
    }
  }
  if (at - start_ > kMaxMessageHeader) {
    start_ = at;
    return {Event::Kind::kProblem, "a message header longer than 64 KiB; skipped"};
  }
  start_ = at;
  if (!sized) return {Event::Kind::kProblem, "a message header without Content-Length; skipped"};
  // Which one the sender meant, no one can tell.
  if (differ) return {Event::Kind::kProblem, "a message header with two Content-Lengths that differ; skipped"};
  std::size_t bytes = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), bytes);
  if (error != std::errc() || end != size.data() + size.size()) {
    return {Event::Kind::kProblem, "a message header with a Content-Length that is no number; skipped"};
  }
  if (bytes > kMaxMessageBody) {
    // The body is dropped as it comes, never held.
    const std::size_t here = std::min(bytes, buffer_.size() - start_);
    start_ += here;
    skipping_ = bytes - here;
    return {Event::Kind::kProblem, "a message of " + std::to_string(bytes) + " bytes, more than 64 MiB; skipped"};
  }
  bodySize_ = bytes;
  return {};
}

std::string framedMessage(std::string_view body) {
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  message.append(body);
  return message;
}

}  // namespace vbfmt
