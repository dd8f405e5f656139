// The command line of vbfmt.
#include "options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

const char* const kUsage =
    "usage: vbfmt [OPTIONS] [FILE | -]\n"
    "Re-indents Visual Basic 6 and VBA source by its block structure and\n"
    "writes it to standard output. Only indentation and trailing blanks change.\n"
    "With no FILE, or FILE -, reads standard input.\n"
    "\n"
    "  --indent-width N             columns per level, 1 to 16 (default 4)\n"
    "  --use-tabs                   indent with tabs\n"
    "  --indent-case                Case lines a level inside Select Case\n"
    "  --no-indent-procedure-body   bodies of Sub, Function, Property, Type\n"
    "                               and Enum level with their header\n"
    "  --no-indent-with             bodies of With level with the With\n"
    "  --directives=STYLE           #If lines and arms: indent (default),\n"
    "                               flat or column1\n"
    "  --force                      format even when the blocks do not balance\n"
    "  --help                       show this help and exit\n"
    "  --version                    show the version and exit\n"
    "\n"
    "Exit status: 0 formatted; 2 on a usage error, a file that cannot be\n"
    "read, or blocks that do not balance (the text is then written unchanged).\n";

namespace {

enum Option : int {
  kIndentWidth = 256,
  kUseTabs,
  kIndentCase,
  kNoIndentProcedureBody,
  kNoIndentWith,
  kDirectives,
  kForce,
  kHelp,
  kVersion,
};

constexpr option kLongOptions[] = {
    {"indent-width", required_argument, nullptr, kIndentWidth},
    {"use-tabs", no_argument, nullptr, kUseTabs},
    {"indent-case", no_argument, nullptr, kIndentCase},
    {"no-indent-procedure-body", no_argument, nullptr, kNoIndentProcedureBody},
    {"no-indent-with", no_argument, nullptr, kNoIndentWith},
    {"directives", required_argument, nullptr, kDirectives},
    {"force", no_argument, nullptr, kForce},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool parseWidth(std::string_view text, std::size_t& width) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
  return error == std::errc() && end == text.data() + text.size() && width >= 1 && width <= 16;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  opterr = 0;
  optind = 1;
  for (;;) {
    const int option = getopt_long(argc, argv, ":", kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case kIndentWidth:
        if (!parseWidth(optarg, options.style.indentWidth)) {
          error = "--indent-width wants a number from 1 to 16, not '" + std::string(optarg) + "'";
          return false;
        }
        options.style.tabWidth = options.style.indentWidth;
        break;
      case kUseTabs:
        options.style.useTabs = true;
        break;
      case kIndentCase:
        options.style.indentCase = true;
        break;
      case kNoIndentProcedureBody:
        options.style.indentProcedureBody = false;
        break;
      case kNoIndentWith:
        options.style.indentWith = false;
        break;
      case kDirectives: {
        const auto directives = parseDirectiveStyle(optarg);
        if (!directives) {
          error = "--directives wants indent, flat or column1, not '" + std::string(optarg) + "'";
          return false;
        }
        options.style.directives = *directives;
        break;
      }
      case kForce:
        options.force = true;
        break;
      case kHelp:
        options.help = true;
        break;
      case kVersion:
        options.version = true;
        break;
      case ':':
        error = std::string(argv[optind - 1]) + " wants a value";
        return false;
      default:
        error = "unknown option '" + std::string(argv[optind - 1]) + "'";
        return false;
    }
  }
  for (int i = optind; i < argc; ++i) options.paths.emplace_back(argv[i]);
  return true;
}
