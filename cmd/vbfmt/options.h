// The command line of vbfmt: options and operands, read into one value.
#ifndef VBINDENT_CMD_VBFMT_OPTIONS_H_
#define VBINDENT_CMD_VBFMT_OPTIONS_H_

#include <string>
#include <vector>

#include "style.h"

struct Options {
  Style style;
  bool force = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> paths;  // "-" is standard input
};

// Reads the arguments after the program name. Returns false and sets
// `error` to a one-line reason on a usage error.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The text --help prints.
extern const char* const kUsage;

#endif  // VBINDENT_CMD_VBFMT_OPTIONS_H_
