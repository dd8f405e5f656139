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
  // An .editorconfig that this process may not read, or that is not a
  // regular file (a FIFO, a folder), is such a file: it is never skipped,
  // nor waited on.
  std::string settingsFor(const std::string& path, Settings& settings);

 private:
  // What the .editorconfig files in a folder and the folders above it are.
  struct Folder {
    bool anyConfig = false;  // one of them is there to be read
    std::string problem;     // the first that cannot be read, and why
  };

  const Folder& folderState(const std::string& folder);

  std::string currentFolder_;
  std::mutex mutex_;
  std::map<std::string, Folder> folders_;
};

#endif  // VBINDENT_VBFMT_EDITORCONFIG_H_
