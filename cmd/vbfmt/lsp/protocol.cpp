// What the server's parts share of the Language Server Protocol.
#include "lsp/protocol.h"

const Json& objectMember(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_object()) {
    throw RequestError(ErrorCode::kInvalidParams, std::string("missing object '") + key + "'");
  }
  return object.at(key);
}

Position positionFrom(const Json& position) {
  const Json& line = position.is_object() && position.contains("line") ? position.at("line") : Json();
  const Json& character = position.is_object() && position.contains("character") ? position.at("character") : Json();
  if (!line.is_number_unsigned() || !character.is_number_unsigned()) {
    throw RequestError(ErrorCode::kInvalidParams, "a position needs a line and a character, numbers from 0 on");
  }
  return {line.get<std::size_t>(), character.get<std::size_t>()};
}

Json toJson(Position position) { return {{"line", position.line}, {"character", position.character}}; }

Json rangeJson(Position start, Position end) { return {{"start", toJson(start)}, {"end", toJson(end)}}; }
