// House style from the .editorconfig files above a file.
#include "vbfmt/editorconfig.h"

#include <editorconfig/editorconfig.h>

#include "common/platform.h"

namespace {

// Owns an EditorConfig handle.
class Handle {
 public:
  Handle() : handle_(editorconfig_handle_init()) {}
  ~Handle() { editorconfig_handle_destroy(handle_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  editorconfig_handle get() const { return handle_; }

 private:
  editorconfig_handle handle_;
};

}  // namespace

// Each .editorconfig is checked before the library opens it. The library
// opens every .editorconfig from the root down, and skips one it cannot
// open in silence (then a whole tree is formatted in a style it does not
// want); one that is no regular file, such as a FIFO, it would wait on for
// ever. A device is not opened at all.
const EditorConfig::Folder& EditorConfig::folderState(const std::string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  Folder state;
  if (const std::string parent = parentFolder(folder); parent != folder) state = folderState(parent);
  const std::string path = joinPath(folder, ".editorconfig");
  std::string reason;
  switch (regularFileState(path, reason)) {
    case FileState::kMissing:
      break;
    case FileState::kReadable:
      state.anyConfig = true;
      break;
    case FileState::kUnreadable:
      if (state.problem.empty()) state.problem = path + ": " + reason;
      break;
  }
  return folders_.emplace(folder, state).first->second;
}

EditorConfig::EditorConfig() : currentFolder_(currentFolder()) {}

std::string EditorConfig::settingsFor(const std::string& path, Settings& settings) {
  const std::string full = isAbsolutePath(path) || currentFolder_.empty() ? path : joinPath(currentFolder_, path);
  // The library need not be safe to use from several threads at once, and
  // most trees have no .editorconfig to read at all.
  const std::lock_guard<std::mutex> lock(mutex_);
  const Folder& folder = folderState(parentFolder(full));
  if (!folder.problem.empty()) return folder.problem;
  if (!folder.anyConfig) return {};
  const Handle handle;
  const int status = editorconfig_parse(full.c_str(), handle.get());
  if (status != 0) {
    const char* file = editorconfig_handle_get_err_file(handle.get());
    const std::string where = file != nullptr ? std::string(file) + ": " : std::string();
    if (status > 0) return where + "cannot read line " + std::to_string(status);
    return where + editorconfig_get_error_msg(status);
  }
  const int count = editorconfig_handle_get_name_value_count(handle.get());
  for (int i = 0; i < count; ++i) {
    const char* key = nullptr;
    const char* value = nullptr;
    editorconfig_handle_get_name_value(handle.get(), i, &key, &value);
    if (!readSetting(key, value, settings)) {
      return std::string(".editorconfig: ") + key + " = " + value + " is not a value vbfmt can use";
    }
  }
  return {};
}
