// The base protocol of the Language Server Protocol: messages as header
// lines, a blank line and a body of Content-Length bytes. Cuts a stream of
// bytes into message bodies, and frames bodies to send.
#ifndef VBINDENT_LSP_FRAMING_H_
#define VBINDENT_LSP_FRAMING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vbfmt {

// The largest body read, and the longest header: past them a message is
// skipped, so that no input makes the server hold more.
inline constexpr std::size_t kMaxMessageBody = std::size_t{64} << 20;
inline constexpr std::size_t kMaxMessageHeader = std::size_t{64} << 10;

// Reads message bodies out of the bytes a client sends, as they come.
class MessageReader {
 public:
  // What the next bytes make.
  struct Event {
    enum class Kind {
      kNone,     // nothing until more bytes come
      kMessage,  // `text` is a message body
      kProblem,  // `text` says what was wrong with the stream; it goes on after
    };
    Kind kind = Kind::kNone;
    std::string text;
  };

  // Adds bytes that the client sent.
  void feed(std::string_view bytes);

  // The next message or problem in the bytes fed so far.
  Event next();

  // True if bytes of a message that is not complete are waiting: at the end
  // of the input, a message cut short.
  bool midMessage() const {
    return start_ < buffer_.size() || bodySize_ != kNoBody || skipping_ > 0 || skippingHeader_;
  }

 private:
  static constexpr std::size_t kNoBody = static_cast<std::size_t>(-1);

  Event readHeader();
  std::string_view dropHeaderRest(std::string_view bytes);
  void compact();

  std::string buffer_;
  std::size_t start_ = 0;           // the bytes before it are read
  std::size_t bodySize_ = kNoBody;  // of the message whose header is read
  std::size_t skipping_ = 0;        // bytes of an oversized body still to drop
  // The rest of an oversized header is dropped as it comes, up to the
  // blank line that ends it, whether its bytes came at once or not.
  bool skippingHeader_ = false;
  bool atLineStart_ = false;  // while skipping it: the bytes dropped end a line
};

// `body` framed as a message: its header, then the body.
std::string framedMessage(std::string_view body);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_FRAMING_H_
