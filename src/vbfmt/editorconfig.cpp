// House style from the .editorconfig files above a file.
#include "vbfmt/editorconfig.h"

#include <editorconfig/editorconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace {

std::string currentFolder() {
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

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

bool EditorConfig::anyAbove(const std::string& folder) {
  const auto known = foldersWithConfig_.find(folder);
  if (known != foldersWithConfig_.end()) return known->second;
  struct stat info {};
  const bool here = stat((folder == "/" ? "/.editorconfig" : folder + "/.editorconfig").c_str(), &info) == 0;
  const bool any = here || (folder != "/" && anyAbove(parentOf(folder)));
  foldersWithConfig_.emplace(folder, any);
  return any;
}

EditorConfig::EditorConfig() : currentFolder_(currentFolder()) {}

std::string EditorConfig::settingsFor(const std::string& path, Settings& settings) {
  const std::string full = path.starts_with('/') || currentFolder_.empty() ? path : currentFolder_ + "/" + path;
  // The library need not be safe to use from several threads at once, and
  // most trees have no .editorconfig to read at all.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!anyAbove(parentOf(full))) return {};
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
