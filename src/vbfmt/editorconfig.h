// House style from the .editorconfig files above a file, found and read
// with the EditorConfig library; the keys are those of settings.h.
#ifndef VBINDENT_VBFMT_EDITORCONFIG_H_
#define VBINDENT_VBFMT_EDITORCONFIG_H_

#include <map>
#include <mutex>
#include <string>

#include "vbfmt/settings.h"

// Finds the settings that apply to a file. Safe to use from several
// threads at once.
class EditorConfig {
 public:
  // Relative paths are taken from the current folder as it is now.
  EditorConfig();

  // Sets in `settings` what the .editorconfig files above `path` (a file,
  // which need not exist) say. Returns an empty string, or a one-line
  // reason when a file cannot be read or gives a value vbfmt cannot use.
  std::string settingsFor(const std::string& path, Settings& settings);

 private:
  // True if `folder` or a folder above it holds a .editorconfig file.
  bool anyAbove(const std::string& folder);

  std::string currentFolder_;
  std::mutex mutex_;
  std::map<std::string, bool> foldersWithConfig_;
};

#endif  // VBINDENT_VBFMT_EDITORCONFIG_H_
