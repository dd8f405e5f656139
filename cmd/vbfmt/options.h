// The command line of vbfmt: options and operands, read into one value.
#ifndef VBINDENT_CMD_VBFMT_OPTIONS_H_
#define VBINDENT_CMD_VBFMT_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vbfmt/settings.h"

namespace vbfmt {

// What vbfmt does with the files it formats.
enum class Mode {
  kPrint,    // the formatted text to standard output
  kInPlace,  // rewrite each file that changes
  kCheck,    // list the files that would change
  kDiff,     // a unified diff of every change
  kInfer,    // the style the code is written in, as .editorconfig settings
};

struct Options {
  Mode mode = Mode::kPrint;
  Settings style;  // overrides what .editorconfig says
  bool force = false;
  bool editorconfig = true;
  bool verbose = false;
  std::size_t jobs = 0;  // 0: one per processor
  std::vector<std::string> excludes;
  std::optional<std::string> stdinFilename;
  bool lsp = false;  // serve the Language Server Protocol on standard input and output
  bool help = false;
  bool version = false;
  // Office documents: --textconv prints one's modules as UTF-8 text,
  // --extract DIR writes the modules of each into DIR.
  bool textconv = false;
  std::optional<std::string> extractDir;
  std::vector<std::string> paths;  // "-" is standard input
};

// Reads the arguments after the program name. Returns false and sets
// `error` to a one-line reason on a usage error.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The text --help prints; the style options come from the table of
// settings.
std::string usage();

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_OPTIONS_H_
