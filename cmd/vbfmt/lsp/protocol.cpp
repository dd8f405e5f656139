// What the server's parts share of the Language Server Protocol.
#include "lsp/protocol.h"

#include <utility>

// The result refers into `object`, which must outlive it. An absent key, a value that is no object
// and an `object` that is none itself all end in the same error.
const Json& objectMember(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_object()) {
    throw RequestError(ErrorCode::kInvalidParams, std::string("missing object '") + key + "'");
  }
  return object.at(key);
}

Position positionFrom(const Json& position) {
  // A missing member becomes a null, which the number test below refuses.
  const Json& line = position.is_object() && position.contains("line") ? position.at("line") : Json();
  const Json& character = position.is_object() && position.contains("character") ? position.at("character") : Json();
  // Refuses -1, 1.5 and "3" alike, before get could convert them.
  if (!line.is_number_unsigned() || !character.is_number_unsigned()) {
    throw RequestError(ErrorCode::kInvalidParams, "a position needs a line and a character, numbers from 0 on");
  }
  return {line.get<std::size_t>(), character.get<std::size_t>()};
}

// Moves both values straight into the object's map. The keys must differ, as emplace keeps the
// first of two equal ones.
Json twoMembers(const char* first, Json firstValue, const char* second, Json secondValue) {
  Json object(Json::value_t::object);
  auto& members = object.get_ref<Json::object_t&>();
  members.emplace(first, std::move(firstValue));
  members.emplace(second, std::move(secondValue));
  return object;
}

Json toJson(Position position) { return twoMembers("line", position.line, "character", position.character); }

Json rangeJson(Position start, Position end) { return twoMembers("start", toJson(start), "end", toJson(end)); }
