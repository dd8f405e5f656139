// What the server's parts share of the Language Server Protocol.
#include "lsp/protocol.h"

#include <utility>

namespace vbfmt {

// Reads request parameters out of parsed JSON and builds the positions and ranges of replies.
// Parameters of the wrong shape end in a RequestError with kInvalidParams, so callers go on only
// with checked values. Replies are made either as Json values or straight into a JsonWriter, and
// writeJson carries a finished Json value over into the writer.
const Json& objectMember(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_object()) {
    throw RequestError(ErrorCode::kInvalidParams, std::string("missing object '") + key + "'");
  }
  return object.at(key);
}

Position positionFrom(const Json& position) {
  // An absent member becomes a null, which fails the number test below, so a missing and a
  // mistyped member give the same error. The reference keeps the temporary alive.
  const Json& line = position.is_object() && position.contains("line") ? position.at("line") : Json();
  const Json& character = position.is_object() && position.contains("character") ? position.at("character") : Json();
  // Negative numbers and fractions fail this test too, so the conversions below start from whole
  // numbers of 0 or more.
  if (!line.is_number_unsigned() || !character.is_number_unsigned()) {
    throw RequestError(ErrorCode::kInvalidParams, "a position needs a line and a character, numbers from 0 on");
  }
  return {line.get<std::size_t>(), character.get<std::size_t>()};
}

Json twoMembers(const char* first, Json firstValue, const char* second, Json secondValue) {
  Json object(Json::value_t::object);
  // get_ref throws unless the value already is an object, hence the explicit type above. emplace
  // keeps a value that is already there, so the two keys must differ.
  auto& members = object.get_ref<Json::object_t&>();
  members.emplace(first, std::move(firstValue));
  members.emplace(second, std::move(secondValue));
  return object;
}

Json toJson(Position position) { return twoMembers("line", position.line, "character", position.character); }

Json rangeJson(Position start, Position end) { return twoMembers("start", toJson(start), "end", toJson(end)); }

// ---- JSON written as it is made ---------------------------------------------------

namespace {

rapidjson::Type typeOf(const Json& value) {
  if (value.is_object()) return rapidjson::kObjectType;
  if (value.is_array()) return rapidjson::kArrayType;
  if (value.is_string()) return rapidjson::kStringType;
  // RapidJSON has no single boolean type, so the value itself decides.
  if (value.is_boolean()) return value.get<bool>() ? rapidjson::kTrueType : rapidjson::kFalseType;
  return value.is_number() ? rapidjson::kNumberType : rapidjson::kNullType;
}

}  // namespace

void writeJson(JsonWriter& out, const Json& value) {
  // Text that came in as bytes (a JSON error that quotes them) may be no
  // UTF-8; it goes out with such bytes replaced.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // RawValue copies the text as it is, without checking it; the type only tells the writer what
  // kind of value it was given.
  out.RawValue(text.data(), text.size(), typeOf(value));
}

void writeString(JsonWriter& out, std::string_view text) {
  // The size is passed along, so the view needs no terminating NUL.
  out.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

namespace {

void writePosition(JsonWriter& out, Position position) {
  out.StartObject();
  out.Key("character");
  out.Uint64(position.character);
  out.Key("line");
  out.Uint64(position.line);
  out.EndObject();
}

}  // namespace

void writeRange(JsonWriter& out, Position start, Position end) {
  out.StartObject();
  out.Key("end");
  writePosition(out, end);
  out.Key("start");
  writePosition(out, start);
  out.EndObject();
}

}  // namespace vbfmt
