// The style a document is formatted in.
#include "lsp/style.h"

#include "common/text.h"
#include "vbfmt/editorconfig.h"

namespace vbfmt {

namespace {

// The innermost object of `settings`, its "vbfmt" and their "style".
const Json& styleObject(const Json& settings) {
  const Json* object = &settings;
  for (const char* key : {"vbfmt", "style"}) {
    if (object->is_object() && object->contains(key) && object->at(key).is_object()) object = &object->at(key);
  }
  return *object;
}

// `value` as .editorconfig would give it, if it is a string, a number or a
// boolean.
std::optional<std::string> settingText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  return std::nullopt;
}

}  // namespace

Settings clientSettings(const Json& settings, std::vector<std::string>& problems) {
  Settings read;
  const Json& object = styleObject(settings);
  if (!object.is_object()) return read;
  for (const auto& [key, value] : object.items()) {
    const std::optional<std::string> text = settingText(value);
    if (!text || !readSetting(key, *text, read))
      problems.push_back("the setting " + key + " = " + value.dump() + " cannot be used");
  }
  return read;
}

Settings requestSettings(const Json& options) {
  Settings read;
  if (!options.is_object()) return read;
  const Json size = options.value("tabSize", Json());
  if (size.is_number_unsigned() && size.get<std::uint64_t>() >= 1 && size.get<std::uint64_t>() <= 16) {
    read.indentWidth = size.get<std::size_t>();
  }
  const Json spaces = options.value("insertSpaces", Json());
  if (spaces.is_boolean()) read.useTabs = !spaces.get<bool>();
  return read;
}

Settings documentSettings(const std::optional<std::string>& path, const Settings& client, const Settings& request) {
  Settings settings = request;
  overlay(settings, client);
  if (path) {
    Settings fromFiles;
    // Made anew for each document, so that .editorconfig files created or
    // changed while the server runs count.
    EditorConfig editorConfig;
    const std::string failure = editorConfig.settingsFor(*path, fromFiles);
    if (!failure.empty()) throw RequestError(ErrorCode::kRequestFailed, *path + ": " + failure);
    overlay(settings, fromFiles);
  }
  return settings;
}

}  // namespace vbfmt
