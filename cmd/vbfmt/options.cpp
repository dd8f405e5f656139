// The command line of vbfmt.
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>
#include <vector>

namespace vbfmt {

namespace {

constexpr std::string_view kUsageHead =
    "usage: vbfmt [OPTIONS] [FILE | -]\n"
    "       vbfmt -i | --check | --diff | --infer [OPTIONS] [PATH...]\n"
    "       vbfmt --textconv DOCUMENT\n"
    "       vbfmt --extract DIR DOCUMENT...\n"
    "       vbfmt --lsp\n"
    "Re-indents Visual Basic 6 and VBA source by its block structure. Only the\n"
    "blanks at the start of lines, trailing blanks and, when asked, line ends\n"
    "change. A PATH is a file or a folder, searched for .bas .cls .frm .ctl\n"
    ".dsr .dob .pag files; - or no PATH reads standard input. A file that is an\n"
    "Office document (.xlsm, .docm, .xls, ...) is checked module by module,\n"
    "each named DOCUMENT/NAME.bas, .cls or .frm; documents are never written.\n"
    "\n"
    "Actions (without one, one file is formatted to standard output):\n"
    "  -i, --in-place               rewrite each file that changes\n"
    "      --check                  list the files that would change\n"
    "      --diff                   print a unified diff of every change\n"
    "      --infer                  print the .editorconfig section that fits\n"
    "                               the code best\n"
    "      --textconv DOCUMENT      print the VBA modules of an Office document as\n"
    "                               UTF-8 text, for git's diff.textconv\n"
    "      --extract DIR            write the modules of each DOCUMENT into DIR\n"
    "                               as NAME.bas, .cls or .frm, as stored; an\n"
    "                               existing file is never overwritten\n"
    "\n"
    "Style (overrides .editorconfig):\n";

// After the style options, which the table of settings gives.
constexpr std::string_view kUsageTail =
    "      --no-editorconfig        ignore .editorconfig files\n"
    "\n"
    "Other options:\n"
    "      --force                  format even when the blocks do not balance\n"
    "      --exclude GLOB           leave out matching files and folders\n"
    "      --stdin-filename PATH    the name of standard input, for messages\n"
    "                               and .editorconfig\n"
    "  -j, --jobs N                 files formatted at once (default: processors)\n"
    "  -v, --verbose                list each file handled on standard error\n"
    "      --lsp                    serve the Language Server Protocol on standard\n"
    "                               input and output, for editors; takes no\n"
    "                               other option\n"
    "      --help                   show this help and exit\n"
    "      --version                show the version and exit\n"
    "\n"
    "Exit status: 0 all formatted, or nothing to change; 1 --check or --diff\n"
    "found changes; 2 an error: a usage error, a file that cannot be read or\n"
    "written, or blocks that do not balance (that file is left as it is).\n";

}  // namespace

std::string usage() { return std::string(kUsageHead).append(vbfmt::settingsUsage()).append(kUsageTail); }

namespace {

// The options that are no setting; a style flag's value is
// kFirstStyleFlag plus its place among the flags of the table of settings.
enum Option : int {
  kNoEditorconfig = 256,
  kCheck,
  kDiff,
  kInfer,
  kForce,
  kExclude,
  kStdinFilename,
  kLsp,
  kTextconv,
  kExtract,
  kHelp,
  kVersion,
  kFirstStyleFlag,
};

constexpr option kOtherOptions[] = {
    {"in-place", no_argument, nullptr, 'i'},
    {"check", no_argument, nullptr, kCheck},
    {"diff", no_argument, nullptr, kDiff},
    {"infer", no_argument, nullptr, kInfer},
    {"no-editorconfig", no_argument, nullptr, kNoEditorconfig},
    {"force", no_argument, nullptr, kForce},
    {"exclude", required_argument, nullptr, kExclude},
    {"stdin-filename", required_argument, nullptr, kStdinFilename},
    {"jobs", required_argument, nullptr, 'j'},
    {"lsp", no_argument, nullptr, kLsp},
    {"textconv", no_argument, nullptr, kTextconv},
    {"extract", required_argument, nullptr, kExtract},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
};

// A flag of the table of settings, and the setting it belongs to.
struct StyleFlag {
  const vbfmt::SettingInfo* setting;
  const vbfmt::SettingFlag* flag;
};

std::vector<StyleFlag> styleFlags() {
  std::vector<StyleFlag> flags;
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    for (const vbfmt::SettingFlag& flag : setting.flags) flags.push_back({&setting, &flag});
  }
  return flags;
}

// getopt_long's table: the other options, then the style flags, then the
// zeros that end it. `names` holds the flags' names, which must outlive it.
std::vector<option> longOptions(const std::vector<StyleFlag>& flags, std::vector<std::string>& names) {
  std::vector<option> options(std::begin(kOtherOptions), std::end(kOtherOptions));
  names.clear();
  names.reserve(flags.size());
  for (std::size_t i = 0; i < flags.size(); ++i) {
    names.emplace_back(flags[i].flag->name);
    const int argument = flags[i].flag->sets.empty() ? required_argument : no_argument;
    options.push_back({names.back().c_str(), argument, nullptr, kFirstStyleFlag + static_cast<int>(i)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

bool parseCount(std::string_view text, std::size_t low, std::size_t high, std::size_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= low && count <= high;
}

bool setAction(Options& options, Mode mode, std::string& error) {
  if (options.mode != Mode::kPrint && options.mode != mode) {
    error = "give one of -i, --check, --diff and --infer";
    return false;
  }
  options.mode = mode;
  return true;
}

// Sets the setting of a style flag; false with `error` set if its value
// cannot be used.
bool readStyleFlag(const StyleFlag& style, const char* value, Options& options, std::string& error) {
  const std::string_view given = style.flag->sets.empty() ? std::string_view(value) : style.flag->sets;
  if (vbfmt::readFlagValue(*style.setting, *style.flag, given, options.style)) return true;
  error = "--" + std::string(style.flag->name) + " wants " + vbfmt::wantedValues(*style.setting, *style.flag) +
          ", not '" + value + "'";
  return false;
}

// Handles one option; false with `error` set on a usage error.
bool readOption(int option, const char* value, const std::vector<StyleFlag>& flags, Options& options,
                std::string& error) {
  if (option >= kFirstStyleFlag && static_cast<std::size_t>(option - kFirstStyleFlag) < flags.size()) {
    return readStyleFlag(flags[static_cast<std::size_t>(option - kFirstStyleFlag)], value, options, error);
  }
  switch (option) {
    case 'i':
      return setAction(options, Mode::kInPlace, error);
    case kCheck:
      return setAction(options, Mode::kCheck, error);
    case kDiff:
      return setAction(options, Mode::kDiff, error);
    case kInfer:
      return setAction(options, Mode::kInfer, error);
    case kNoEditorconfig:
      options.editorconfig = false;
      return true;
    case kForce:
      options.force = true;
      return true;
    case kExclude:
      options.excludes.emplace_back(value);
      return true;
    case kStdinFilename:
      options.stdinFilename = value;
      return true;
    case 'j':
      if (!parseCount(value, 1, 1024, options.jobs)) {
        error = std::string("--jobs wants a number from 1 to 1024, not '") + value + "'";
        return false;
      }
      return true;
    case 'v':
      options.verbose = true;
      return true;
    case kLsp:
      options.lsp = true;
      return true;
    case kTextconv:
      options.textconv = true;
      return true;
    case kExtract:
      options.extractDir = value;
      return true;
    case kHelp:
      options.help = true;
      return true;
    case kVersion:
      options.version = true;
      return true;
    default:
      return false;
  }
}

// The message for what getopt_long refused, `result` ':' or '?', with
// `arg` the argument it was reading: a long flag is named as given, up to
// any '=', and a short one alone, without the run it came in.
std::string usageError(int result, std::string_view arg) {
  const bool isLong = arg.starts_with("--");
  const std::string name =
      isLong ? std::string(arg.substr(0, arg.find('='))) : std::string("-") + static_cast<char>(optopt);
  // A known flag that takes no value, given one: glibc says '?' and MinGW ':'.
  if (isLong && optopt != 0 && arg.find('=') != std::string_view::npos) return name + " takes no value";
  if (result == ':') return name + " wants a value";
  return "unknown option '" + name + "'";
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  const std::vector<StyleFlag> flags = styleFlags();
  std::vector<std::string> names;
  const std::vector<option> table = longOptions(flags, names);
  opterr = 0;
  // 0, not 1: glibc and MinGW then forget where an earlier parse stopped,
  // inside a run of short options too.
  optind = 0;
  for (;;) {
    optopt = 0;
    const int before = std::max(optind, 1);
    const int option = getopt_long(argc, argv, ":ij:v", table.data(), nullptr);
    if (option == -1) break;
    if (option == ':' || option == '?') {
      // Inside a run of short options optind stays on the run.
      error = usageError(option, optind > before ? argv[optind - 1] : argv[optind]);
      return false;
    }
    if (!readOption(option, optarg, flags, options, error)) return false;
  }
  for (int i = optind; i < argc; ++i) options.paths.emplace_back(argv[i]);
  return true;
}

}  // namespace vbfmt
