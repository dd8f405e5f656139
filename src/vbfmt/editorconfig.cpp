// House style from the .editorconfig files above a file.
//
// The EditorConfig library opens the .editorconfig files itself, by name,
// and would wait for ever on a FIFO, or read a file of /proc that never
// ends. So vbfmt reads each one itself, once and within bounds, and hands
// the library private copies of what it read, in a folder of its own that
// holds them as the folders they came from held them: the library matches
// sections against the path of a file from its .editorconfig's folder, so
// the copies match as the originals would. Each copy has a random name,
// which no file above the private folder can have by chance.
#include "vbfmt/editorconfig.h"

#include <editorconfig/editorconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "common/io.h"
#include "common/platform.h"

namespace vbfmt {

using common::createToWrite;
using common::currentFolder;
using common::FileState;
using common::folderExists;
using common::isAbsolutePath;
using common::isPathSeparator;
using common::joinPath;
using common::makeFolder;
using common::makePrivateFolder;
using common::pathSeparator;
using common::readSmallFile;
using common::removeEntry;
using common::rootLength;
using common::writeAll;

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

// `path`, absolute, with "." and empty parts left out and each ".." taking
// back the part before it, as the folders the library reads are named by
// the path alone. Sets `folders` to the lengths of the folders it lies in,
// from the root down. Takes time in proportion to the length of `path`.
std::string normalPath(const std::string& path, std::vector<std::size_t>& folders) {
  const std::size_t root = rootLength(path);
  std::string normal = path.substr(0, root);
  std::vector<std::size_t> starts;  // where each part kept begins, with its separator
  std::size_t begin = root;
  while (begin < path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !isPathSeparator(path[end])) ++end;
    const std::string_view part(path.data() + begin, end - begin);
    if (part == "..") {
      if (!starts.empty()) normal.resize(starts.back());
      if (!starts.empty()) starts.pop_back();
    } else if (!part.empty() && part != ".") {
      starts.push_back(normal.size());
      if (!normal.empty() && !isPathSeparator(normal.back())) normal.push_back(pathSeparator());
      normal.append(part);
    }
    begin = end + 1;
  }
  folders.assign({root});
  for (std::size_t i = 1; i < starts.size(); ++i) folders.push_back(starts[i]);
  return normal;
}

// The parts of `path` below its folder `folder`, without a separator
// before them.
std::string_view below(std::string_view path, std::string_view folder) {
  path.remove_prefix(folder.size());
  while (!path.empty() && isPathSeparator(path.front())) path.remove_prefix(1);
  return path;
}

// True if `a` and `b` are one path but for which separators they use (the
// library writes slashes on Windows too).
bool samePath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(isPathSeparator(a[i]) && isPathSeparator(b[i]))) return false;
  }
  return true;
}

// A name for the copies that no one can guess.
std::string randomName() {
  std::random_device device;
  char name[40];
  std::snprintf(name, sizeof name, "editorconfig-%08x%08x", device(), device());
  return name;
}

std::string tooLong() {
  return "path longer than " + std::to_string(EditorConfig::kLongestPath) +
         " bytes; the .editorconfig files above it are not looked up";
}

}  // namespace

EditorConfig::EditorConfig() : currentFolder_(currentFolder()) {}

EditorConfig::~EditorConfig() {
  // The deepest first, so that each folder is empty when it goes.
  for (; !made_.empty(); made_.pop_back()) removeEntry(made_.back());
  if (!privateFolder_.empty()) removeEntry(privateFolder_);
}

// The folders are looked at from the root down, and no further than the
// first that is not there, as no folder below it can be: so a path of any
// length costs no more than the folders that exist on it.
std::string EditorConfig::settingsFor(const std::string& path, Settings& settings) {
  const std::string given = isAbsolutePath(path) || currentFolder_.empty() ? path : joinPath(currentFolder_, path);
  if (!isAbsolutePath(given)) return "the current folder cannot be told, to look up .editorconfig files from";
  std::vector<std::size_t> folders;
  const std::string full = normalPath(given, folders);
  // The library need not be safe to use from several threads at once.
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string topConfig;  // the first folder from the root down with an .editorconfig
  for (const std::size_t length : folders) {
    if (length > kLongestPath) return tooLong();
    std::string folder = full.substr(0, length);
    const Folder& state = folderState(folder, topConfig);
    if (state.kind == Folder::Kind::kProblem) return state.problem;
    if (state.kind == Folder::Kind::kAbsent) break;
    if (state.kind == Folder::Kind::kConfig && topConfig.empty()) topConfig = std::move(folder);
  }
  // Most trees have no .editorconfig to read at all.
  if (topConfig.empty()) return {};
  if (full.size() > kLongestPath) return tooLong();
  return parse(full, topConfig, settings);
}

// What `folder` holds, from what was found before. `topConfig` is the
// first folder above it with an .editorconfig, if any.
const EditorConfig::Folder& EditorConfig::folderState(const std::string& folder, const std::string& topConfig) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  return folders_.emplace(folder, readConfig(folder, topConfig)).first->second;
}

// An .editorconfig that cannot be read is not passed over, as the library
// would pass it over in silence (then a whole tree is formatted in a style
// it does not want).
EditorConfig::Folder EditorConfig::readConfig(const std::string& folder, const std::string& topConfig) {
  const std::string path = joinPath(folder, ".editorconfig");
  std::string text;
  std::string reason;
  Folder state;
  switch (readSmallFile(path, kLargestFile, text, reason)) {
    case FileState::kMissing:
      state.kind = folderExists(folder) ? Folder::Kind::kPlain : Folder::Kind::kAbsent;
      return state;
    case FileState::kTooLarge:
      state.kind = Folder::Kind::kProblem;
      state.problem =
          path + ": larger than " + std::to_string(kLargestFile >> 20) + " MiB, more than an .editorconfig needs";
      return state;
    case FileState::kUnreadable:
      state.kind = Folder::Kind::kProblem;
      state.problem = path + ": " + reason;
      return state;
    case FileState::kRead:
      break;
  }
  const std::string copies = copyFolder(folder, topConfig.empty() ? folder : topConfig);
  const std::string copy = copies.empty() ? std::string() : joinPath(copies, copyName_);
  const int fd = copy.empty() ? -1 : createToWrite(copy);
  if (fd >= 0) made_.push_back(copy);
  if (fd < 0 || writeAll(fd, text) != 0 || close(fd) != 0) {
    state.kind = Folder::Kind::kProblem;
    state.problem = path + ": cannot copy it to a private folder to read";
    return state;
  }
  state.kind = Folder::Kind::kConfig;
  state.snapshot = copy;
  return state;
}

// The private folder that stands for `folder`, made with the folders on
// the way to it; `topConfig` is the first folder from the root down with
// an .editorconfig, which gets a folder of its own. Returns an empty string
// if one cannot be made.
std::string EditorConfig::copyFolder(const std::string& folder, const std::string& topConfig) {
  if (privateFolder_.empty()) {
    privateFolder_ = makePrivateFolder();
    if (privateFolder_.empty()) return {};
    copyName_ = randomName();
  }
  auto root = copyRoots_.find(topConfig);
  if (root == copyRoots_.end()) {
    const std::string made = joinPath(privateFolder_, std::to_string(copyRoots_.size()));
    if (makeFolder(made) != 0) return {};
    made_.push_back(made);
    root = copyRoots_.emplace(topConfig, made).first;
  }
  std::string copy = root->second;
  std::string_view parts = below(folder, topConfig);
  while (!parts.empty()) {
    std::size_t end = 0;
    while (end < parts.size() && !isPathSeparator(parts[end])) ++end;
    copy = joinPath(copy, parts.substr(0, end));
    parts.remove_prefix(std::min(end + 1, parts.size()));
    const int error = makeFolder(copy);
    if (error == 0) made_.push_back(copy);
    if (error != 0 && error != EEXIST) return {};
  }
  return copy;
}

// Precondition: the .editorconfig files above `full` are copied, the
// first from the root down in `topConfig`.
std::string EditorConfig::parse(const std::string& full, const std::string& topConfig, Settings& settings) {
  const std::string copy = joinPath(copyRoots_.at(topConfig), below(full, topConfig));
  const Handle handle;
  editorconfig_handle_set_conf_file_name(handle.get(), copyName_.c_str());
  const int status = editorconfig_parse(copy.c_str(), handle.get());
  if (status != 0) {
    const char* file = editorconfig_handle_get_err_file(handle.get());
    const std::string where = file != nullptr ? realName(file) + ": " : std::string();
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

// The .editorconfig that `copy` is a copy of.
std::string EditorConfig::realName(const char* copy) const {
  for (const auto& [folder, state] : folders_) {
    if (state.kind == Folder::Kind::kConfig && samePath(state.snapshot, copy)) return joinPath(folder, ".editorconfig");
  }
  return copy;
}

}  // namespace vbfmt
