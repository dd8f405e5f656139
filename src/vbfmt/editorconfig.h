// House style from the .editorconfig files above a file, found and read
// with the EditorConfig library; the keys are those of settings.h.
#ifndef VBINDENT_VBFMT_EDITORCONFIG_H_
#define VBINDENT_VBFMT_EDITORCONFIG_H_

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vbfmt/settings.h"

namespace vbfmt {

// Finds the settings that apply to a file. Safe to use from several
// threads at once.
class EditorConfig {
 public:
  // The largest .editorconfig read, and the longest path whose
  // .editorconfig files are looked up.
  static constexpr std::size_t kLargestFile = std::size_t{1} << 20;
  static constexpr std::size_t kLongestPath = 4096;

  // Relative paths are taken from the current folder as it is now.
  EditorConfig();
  // Removes the private copies of the .editorconfig files read.
  ~EditorConfig();
  EditorConfig(const EditorConfig&) = delete;
  EditorConfig& operator=(const EditorConfig&) = delete;

  // Sets in `settings` what the .editorconfig files above `path` (a file,
  // which need not exist) say. Returns an empty string, or a one-line
  // reason when a file cannot be read or gives a value vbfmt cannot use.
  // An .editorconfig that this process may not read, that is not a
  // regular file (a FIFO, a folder), or that is larger than kLargestFile,
  // is such a file: it is never skipped, nor waited on. So is a path
  // longer than kLongestPath that has an .editorconfig above it.
  std::string settingsFor(const std::string& path, Settings& settings);

 private:
  // What a folder holds, for the files below it.
  struct Folder {
    enum class Kind { kAbsent, kPlain, kConfig, kProblem } kind = Kind::kPlain;
    std::string problem;   // kProblem: the file that cannot be read, and why
    std::string snapshot;  // kConfig: the private copy of its .editorconfig
  };

  const Folder& folderState(const std::string& folder, const std::string& topConfig);
  Folder readConfig(const std::string& folder, const std::string& topConfig);
  std::string copyFolder(const std::string& folder, const std::string& topConfig);
  std::string parse(const std::string& full, const std::string& topConfig, Settings& settings);
  std::string realName(const char* copy) const;

  std::string currentFolder_;
  std::mutex mutex_;
  std::map<std::string, Folder> folders_;
  std::string privateFolder_;                     // made when first needed
  std::string copyName_;                          // the name each copy has in it
  std::map<std::string, std::string> copyRoots_;  // by the top folder with an .editorconfig
  std::vector<std::string> made_;                 // files and folders made in it, in order
};

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_EDITORCONFIG_H_
