// What the server's parts share of the Language Server Protocol: JSON
// values (nlohmann's), JSON written as it is made (RapidJSON's Writer), the
// error codes of JSON-RPC and the protocol, the error a request ends with,
// and positions and ranges as JSON.
#ifndef VBINDENT_LSP_PROTOCOL_H_
#define VBINDENT_LSP_PROTOCOL_H_

#include <rapidjson/writer.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lsp/document.h"

namespace vbfmt {

using Json = nlohmann::json;

enum class ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// Ends the handling of a request with a JSON-RPC error, or a notification
// with a message in the client's log.
class RequestError : public std::runtime_error {
 public:
  RequestError(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

// The member `key` of `object`, which must be there with the type `T`;
// throws a RequestError (invalid params) naming it otherwise.
template <typename T>
T member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) {
    throw RequestError(ErrorCode::kInvalidParams, std::string("missing '") + key + "'");
  }
  try {
    return object.at(key).get<T>();
  } catch (const Json::exception&) {
    throw RequestError(ErrorCode::kInvalidParams, std::string("'") + key + "' has the wrong type");
  }
}

// The object member `key` of `object`; throws as member() does.
const Json& objectMember(const Json& object, const char* key);

// A position from its JSON; throws a RequestError for one that is not
// two numbers from 0 on.
Position positionFrom(const Json& position);

// An object of two members, built in place: a large response holds many
// positions, ranges and edits, and each costs a third of what building it
// from a list of pairs costs.
Json twoMembers(const char* first, Json firstValue, const char* second, Json secondValue);

Json toJson(Position position);
Json rangeJson(Position start, Position end);

// ---- JSON written as it is made ---------------------------------------------------

// The text a JsonWriter writes: a stream as RapidJSON's Writer wants one.
// Members are written in the order of their names, as nlohmann's values
// are, so that every message the server sends reads alike.
// A large reply (edits, folding ranges, symbols) is written straight into
// it, a few dozen bytes a value, where a tree of nlohmann's values first
// would take a kilobyte an edit. The writer asks for room before each
// value or string and then puts its bytes without a check each (see the
// specializations below): a megabyte of edits' text costs a few
// instructions a byte, not a call to push_back.
class JsonText {
 public:
  using Ch = char;
  void Put(char c) {
    Reserve(1);
    PutUnsafe(c);
  }
  void Flush() {}

  // Makes room for `count` more bytes, which PutUnsafe then puts. The
  // writer asks for six times a string's size, room for every byte
  // escaped: room not written to is left untouched, so it costs no memory.
  void Reserve(std::size_t count) {
    if (room_ - size_ < count) grow(count);
  }
  void PutUnsafe(char c) { bytes_[size_++] = c; }

  std::string take() {
    std::string text(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
    room_ = 0;
    return text;
  }

 private:
  static constexpr std::size_t kFirstRoom = 256;

  void grow(std::size_t count) {
    room_ = std::max(2 * room_, size_ + count + kFirstRoom);
    auto bytes = std::make_unique_for_overwrite<char[]>(room_);
    std::copy_n(bytes_.get(), size_, bytes.get());
    bytes_ = std::move(bytes);
  }

  std::unique_ptr<char[]> bytes_;  // the bytes put, then room
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

// Names the writer's stack of open arrays and objects, below.
struct JsonLevels {};

}  // namespace vbfmt

// RapidJSON's own templates, made for vbfmt's types: they are declared
// where RapidJSON's are.
template <>
inline void rapidjson::PutReserve(vbfmt::JsonText& stream, std::size_t count) {
  stream.Reserve(count);
}

template <>
inline void rapidjson::PutUnsafe(vbfmt::JsonText& stream, char c) {
  stream.PutUnsafe(c);
}

// RapidJSON 1.1's own stack adds to a null pointer on its first push, which
// the undefined-behaviour sanitizer stops at; the writer's stack is this
// one instead, in a vector. Its levels are small structs of trivial
// members, and Writer reads each only until the next push.
template <>
class rapidjson::internal::Stack<vbfmt::JsonLevels> {
 public:
  Stack(vbfmt::JsonLevels* /*allocator*/, std::size_t capacity) { bytes_.reserve(capacity); }

  template <typename T>
  T* Push(std::size_t count = 1) {
    bytes_.resize(bytes_.size() + sizeof(T) * count);
    return reinterpret_cast<T*>(bytes_.data() + bytes_.size() - sizeof(T) * count);
  }
  template <typename T>
  void Pop(std::size_t count) {
    bytes_.resize(bytes_.size() - sizeof(T) * count);
  }
  template <typename T>
  T* Top() {
    return reinterpret_cast<T*>(bytes_.data() + bytes_.size() - sizeof(T));
  }
  void Clear() { bytes_.clear(); }
  bool Empty() const { return bytes_.empty(); }
  std::size_t GetSize() const { return bytes_.size(); }

 private:
  // From operator new, aligned for any struct of pointers and integers.
  std::vector<char> bytes_;
};

namespace vbfmt {

using JsonWriter = rapidjson::Writer<JsonText, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonLevels>;

// Writes `value`, made with nlohmann's, whole.
void writeJson(JsonWriter& out, const Json& value);

void writeString(JsonWriter& out, std::string_view text);
void writeRange(JsonWriter& out, Position start, Position end);

}  // namespace vbfmt

#endif  // VBINDENT_LSP_PROTOCOL_H_
