// The command line of vbfmt.
#include "options.h"

#include <getopt.h>

#include <charconv>
#include <optional>
#include <string_view>

const char* const kUsage =
    "usage: vbfmt [OPTIONS] [FILE | -]\n"
    "       vbfmt -i | --check | --diff | --infer [OPTIONS] [PATH...]\n"
    "       vbfmt --lsp\n"
    "Re-indents Visual Basic 6 and VBA source by its block structure. Only the\n"
    "blanks at the start of lines, trailing blanks and, when asked, line ends\n"
    "change. A PATH is a file or a folder, searched for .bas .cls .frm .ctl\n"
    ".dsr .dob .pag files; - or no PATH reads standard input.\n"
    "\n"
    "Actions (without one, one file is formatted to standard output):\n"
    "  -i, --in-place               rewrite each file that changes\n"
    "      --check                  list the files that would change\n"
    "      --diff                   print a unified diff of every change\n"
    "      --infer                  print the .editorconfig section that fits\n"
    "                               the code best\n"
    "\n"
    "Style (overrides .editorconfig):\n"
    "      --indent-width N         columns per level, 1 to 16 (default 4)\n"
    "      --tab-width N            columns per tab, 1 to 16 (default: the width)\n"
    "      --use-tabs, --use-spaces indent with tabs, or spaces (default)\n"
    "      --indent-case            Case lines a level inside Select Case\n"
    "      --no-indent-case         Case lines level with Select Case (default)\n"
    "      --no-indent-procedure-body\n"
    "                               bodies of Sub, Function, Property, Type and\n"
    "                               Enum level with their header\n"
    "      --indent-procedure-body  those bodies a level in (default)\n"
    "      --no-indent-with         bodies of With level with the With\n"
    "      --indent-with            With bodies a level in (default)\n"
    "      --directives=STYLE       #If lines and arms: indent (default), flat\n"
    "                               or column1\n"
    "      --keep-file-style        format each file in the style most of its\n"
    "                               lines already follow\n"
    "      --no-keep-file-style     use the configured style (default)\n"
    "      --keep-trailing-blanks   keep blanks at line ends and on blank lines\n"
    "      --trim-trailing-blanks   remove them (default)\n"
    "      --end-of-line=END        end every line with lf, crlf or cr; keep:\n"
    "                               each line keeps its own (default)\n"
    "      --final-newline=WHAT     insert a line end at the end of the file,\n"
    "                               remove it, or keep what the file has (default)\n"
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

namespace {

enum Option : int {
  kIndentWidth = 256,
  kTabWidth,
  kUseTabs,
  kUseSpaces,
  kIndentCase,
  kNoIndentCase,
  kIndentProcedureBody,
  kNoIndentProcedureBody,
  kIndentWith,
  kNoIndentWith,
  kDirectives,
  kKeepFileStyle,
  kNoKeepFileStyle,
  kKeepTrailingBlanks,
  kTrimTrailingBlanks,
  kEndOfLine,
  kFinalNewline,
  kNoEditorconfig,
  kCheck,
  kDiff,
  kInfer,
  kForce,
  kExclude,
  kStdinFilename,
  kLsp,
  kHelp,
  kVersion,
};

constexpr option kLongOptions[] = {
    {"in-place", no_argument, nullptr, 'i'},
    {"check", no_argument, nullptr, kCheck},
    {"diff", no_argument, nullptr, kDiff},
    {"infer", no_argument, nullptr, kInfer},
    {"indent-width", required_argument, nullptr, kIndentWidth},
    {"tab-width", required_argument, nullptr, kTabWidth},
    {"use-tabs", no_argument, nullptr, kUseTabs},
    {"use-spaces", no_argument, nullptr, kUseSpaces},
    {"indent-case", no_argument, nullptr, kIndentCase},
    {"no-indent-case", no_argument, nullptr, kNoIndentCase},
    {"indent-procedure-body", no_argument, nullptr, kIndentProcedureBody},
    {"no-indent-procedure-body", no_argument, nullptr, kNoIndentProcedureBody},
    {"indent-with", no_argument, nullptr, kIndentWith},
    {"no-indent-with", no_argument, nullptr, kNoIndentWith},
    {"directives", required_argument, nullptr, kDirectives},
    {"keep-file-style", no_argument, nullptr, kKeepFileStyle},
    {"no-keep-file-style", no_argument, nullptr, kNoKeepFileStyle},
    {"keep-trailing-blanks", no_argument, nullptr, kKeepTrailingBlanks},
    {"trim-trailing-blanks", no_argument, nullptr, kTrimTrailingBlanks},
    {"end-of-line", required_argument, nullptr, kEndOfLine},
    {"final-newline", required_argument, nullptr, kFinalNewline},
    {"no-editorconfig", no_argument, nullptr, kNoEditorconfig},
    {"force", no_argument, nullptr, kForce},
    {"exclude", required_argument, nullptr, kExclude},
    {"stdin-filename", required_argument, nullptr, kStdinFilename},
    {"jobs", required_argument, nullptr, 'j'},
    {"lsp", no_argument, nullptr, kLsp},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool parseCount(std::string_view text, std::size_t low, std::size_t high, std::size_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= low && count <= high;
}

std::optional<EndOfLine> parseEndOfLine(std::string_view value) {
  if (value == "keep") return EndOfLine::kKeep;
  const std::optional<LineEnd> end = parseLineEnd(value);
  return end ? std::optional<EndOfLine>(endOfLineOf(*end)) : std::nullopt;
}

std::optional<FinalNewline> parseFinalNewline(std::string_view value) {
  if (value == "insert") return FinalNewline::kInsert;
  if (value == "remove") return FinalNewline::kRemove;
  if (value == "keep") return FinalNewline::kKeep;
  return std::nullopt;
}

bool setAction(Options& options, Mode mode, std::string& error) {
  if (options.mode != Mode::kPrint && options.mode != mode) {
    error = "give one of -i, --check, --diff and --infer";
    return false;
  }
  options.mode = mode;
  return true;
}

// Handles one option; false with `error` set on a usage error.
bool readOption(int option, const char* value, Options& options, std::string& error) {
  Settings& style = options.style;
  std::size_t number = 0;
  switch (option) {
    case 'i':
      return setAction(options, Mode::kInPlace, error);
    case kCheck:
      return setAction(options, Mode::kCheck, error);
    case kDiff:
      return setAction(options, Mode::kDiff, error);
    case kInfer:
      return setAction(options, Mode::kInfer, error);
    case kIndentWidth:
    case kTabWidth:
      if (!parseCount(value, 1, 16, number)) {
        error = std::string(option == kIndentWidth ? "--indent-width" : "--tab-width") +
                " wants a number from 1 to 16, not '" + value + "'";
        return false;
      }
      (option == kIndentWidth ? style.indentWidth : style.tabWidth) = number;
      return true;
    case kUseTabs:
    case kUseSpaces:
      style.useTabs = option == kUseTabs;
      return true;
    case kIndentCase:
    case kNoIndentCase:
      style.indentCase = option == kIndentCase;
      return true;
    case kIndentProcedureBody:
    case kNoIndentProcedureBody:
      style.indentProcedureBody = option == kIndentProcedureBody;
      return true;
    case kIndentWith:
    case kNoIndentWith:
      style.indentWith = option == kIndentWith;
      return true;
    case kDirectives:
      style.directives = parseDirectiveStyle(value);
      if (!style.directives) error = std::string("--directives wants indent, flat or column1, not '") + value + "'";
      return style.directives.has_value();
    case kKeepFileStyle:
    case kNoKeepFileStyle:
      style.keepFileStyle = option == kKeepFileStyle;
      return true;
    case kKeepTrailingBlanks:
    case kTrimTrailingBlanks:
      style.trimTrailingWhitespace = option == kTrimTrailingBlanks;
      return true;
    case kEndOfLine:
      style.endOfLine = parseEndOfLine(value);
      if (!style.endOfLine) error = std::string("--end-of-line wants lf, crlf, cr or keep, not '") + value + "'";
      return style.endOfLine.has_value();
    case kFinalNewline:
      style.finalNewline = parseFinalNewline(value);
      if (!style.finalNewline) error = std::string("--final-newline wants insert, remove or keep, not '") + value + "'";
      return style.finalNewline.has_value();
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

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  opterr = 0;
  optind = 1;
  for (;;) {
    const int option = getopt_long(argc, argv, ":ij:v", kLongOptions, nullptr);
    if (option == -1) break;
    if (option == ':') {
      error = std::string(argv[optind - 1]) + " wants a value";
      return false;
    }
    if (option == '?') {
      const std::string given = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
      error = "unknown option '" + given + "'";
      return false;
    }
    if (!readOption(option, optarg, options, error)) return false;
  }
  for (int i = optind; i < argc; ++i) options.paths.emplace_back(argv[i]);
  return true;
}
