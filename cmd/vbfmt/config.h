// House style from .editorconfig files, read with the EditorConfig library:
// indent_style, indent_size and tab_width, and vbfmt's own keys in the same
// sections (vbfmt_indent_case, vbfmt_indent_procedure_body,
// vbfmt_indent_with, vbfmt_directives, vbfmt_keep_file_style).
#ifndef VBINDENT_CMD_VBFMT_CONFIG_H_
#define VBINDENT_CMD_VBFMT_CONFIG_H_

#include <map>
#include <mutex>
#include <string>

#include "options.h"

// Finds the settings that apply to a file. Safe to use from several
// threads at once.
class EditorConfig {
 public:
  // Relative paths are taken from the current folder as it is now.
  EditorConfig();

  // Sets in `settings` what the .editorconfig files above `path` (a file,
  // which need not exist) say. Returns an empty string, or a one-line
  // reason when a file cannot be read or gives a value vbfmt cannot use.
  std::string settingsFor(const std::string& path, StyleOptions& settings);

 private:
  // True if `folder` or a folder above it holds a .editorconfig file.
  bool anyAbove(const std::string& folder);

  std::string currentFolder_;
  std::mutex mutex_;
  std::map<std::string, bool> foldersWithConfig_;
};

#endif  // VBINDENT_CMD_VBFMT_CONFIG_H_
