// Style settings by name.
#include "vbfmt/settings.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <utility>

#include "common/text.h"

namespace vbfmt {

using common::equalsIgnoringCase;
using common::lowered;

namespace {

// ---- Reading values, given in lower case --------------------------------

bool readWidth(std::string_view value, std::optional<std::size_t>& width) {
  // from_chars accepts bare digits, with no leading blank or plus sign, and stops at the first
  // character it cannot use. The `end` test therefore refuses "4x", which would otherwise read as
  // 4. Empty text and numbers too large for size_t come back as errors. Zero is refused because a
  // stored indentWidth of 0 already means "as wide as a tab".
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The upper limit is the same 16 as kMaxWidth further down and as the help texts, so a new limit
  // has to be set in each of them. `width` is not touched until all the tests have passed.
  if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > 16) return false;
  width = number;
  return true;
}

// The comparison is exact, so the caller must already have lowered the text. A refused value
// leaves `flag` as it was, which lets readFinalNewline read into an empty optional of its own.
bool readFlag(std::string_view value, std::optional<bool>& flag) {
  if (value != "true" && value != "false") return false;
  flag = value == "true";
  return true;
}

bool readIndentStyle(std::string_view value, bool /*commandLine*/, Settings& settings) {
  if (value != "tab" && value != "space") return false;
  settings.useTabs = value == "tab";
  return true;
}

bool readIndentSize(std::string_view value, bool /*commandLine*/, Settings& settings) {
  // The word "tab" cannot be turned into a number here, since the tab width may come from a later
  // key or another layer. It is stored as 0, a number readWidth refuses, and styleOf resolves it
  // once the layers are merged.
  if (value != "tab") return readWidth(value, settings.indentWidth);
  settings.indentWidth = 0;
  return true;
}

bool readTabWidth(std::string_view value, bool /*commandLine*/, Settings& settings) {
  return readWidth(value, settings.tabWidth);
}

bool readEndOfLine(std::string_view value, bool commandLine, Settings& settings) {
  // readFlagValue passes `commandLine` as true and readSetting passes it as false, so this branch
  // is closed to .editorconfig values.
  if (commandLine && value == "keep") {
    settings.endOfLine = EndOfLine::kKeep;
    return true;
  }
  // The text becomes a LineEnd first and then the EndOfLine that stands for it. Text that is no
  // line end leaves the setting alone and reports failure.
  const std::optional<LineEnd> end = parseLineEnd(value);
  if (end) settings.endOfLine = endOfLineOf(*end);
  return end.has_value();
}

bool readTrimTrailingWhitespace(std::string_view value, bool /*commandLine*/, Settings& settings) {
  return readFlag(value, settings.trimTrailingWhitespace);
}

bool readFinalNewline(std::string_view value, bool commandLine, Settings& settings) {
  if (commandLine && value == "keep") {
    settings.finalNewline = FinalNewline::kKeep;
    return true;
  }
  // The setting has three states and the text just two, so the flag is read into a local first and
  // then mapped: "true" to kInsert, "false" to kRemove. kKeep is reached through the branch above.
  std::optional<bool> insert;
  if (!readFlag(value, insert)) return false;
  settings.finalNewline = *insert ? FinalNewline::kInsert : FinalNewline::kRemove;
  return true;
}

// The member is a template argument so that each instantiation is an ordinary function, whose
// address fits the table's `read` pointer. One body thus serves every setting that is a plain true
// or false.
template <std::optional<bool> Settings::*member>
bool readFlagOf(std::string_view value, bool /*commandLine*/, Settings& settings) {
  return readFlag(value, settings.*member);
}

bool readDirectives(std::string_view value, bool /*commandLine*/, Settings& settings) {
  const std::optional<DirectiveStyle> style = parseDirectiveStyle(value);
  if (style) settings.directives = style;
  return style.has_value();
}

// A git revision, in its own letter case: anything git might read as one
// but an option or "unset", which the command line does not take for a
// revision and in .editorconfig unsets the key.
bool readRevision(std::string_view value, bool /*commandLine*/, Settings& settings) {
  // The empty test must come first, because front() on an empty view is undefined. The cast to
  // unsigned char matters where char is signed: bytes of 0x80 and up, as in a UTF-8 branch name,
  // would otherwise be negative and be refused as control characters.
  if (value.empty() || value.front() == '-' || value == "unset" ||
      std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return false;
  }
  settings.caseFrom = std::string(value);
  return true;
}

// ---- Unsetting and layering, alike for every setting --------------------

template <auto member>
void unsetOf(Settings& settings) {
  (settings.*member).reset();
}

// What is tested is whether `over` holds a value, not what the value is, so a given false or a
// width of 0 still replaces what `base` has. An empty member in `over` leaves `base` as it is; an
// unset setting therefore does not clear one from a lower layer.
template <auto member>
void overlayOf(Settings& base, const Settings& over) {
  if (over.*member) base.*member = over.*member;
}

// ---- Writing a style's values -------------------------------------------

std::string flagText(bool on) { return on ? "true" : "false"; }

std::optional<std::string> writeIndentStyle(const Style& style) { return style.useTabs ? "tab" : "space"; }

// A Style holds a resolved number, so an indent_size given as "tab" is written back as a width.
// With a tab width of 8 it comes out as "8", and writeTabWidth then adds nothing because the two
// are equal.
std::optional<std::string> writeIndentSize(const Style& style) { return std::to_string(style.indentWidth); }

// The tab width only when it differs from the width, which it follows.
std::optional<std::string> writeTabWidth(const Style& style) {
  // Leaving the line out loses nothing, since styleOf falls back to the indent width when no tab
  // width is given. An indent of 4 with tabs of 8 writes "8"; 4 with 4 writes nothing.
  if (style.tabWidth == style.indentWidth) return std::nullopt;
  return std::to_string(style.tabWidth);
}

std::optional<std::string> writeEndOfLine(const Style& style) {
  // A style whose line ends match no single LineEnd has no value to write, so the key is left out.
  const std::optional<LineEnd> end = lineEndOf(style.endOfLine);
  if (!end) return std::nullopt;
  return std::string(lineEndName(*end));
}

// Nothing for kKeepOnBlankLines: that is a file's own habit, not a setting.
std::optional<std::string> writeTrimTrailingWhitespace(const Style& style) {
  if (style.trailingBlanks == TrailingBlanks::kKeepOnBlankLines) return std::nullopt;
  return flagText(style.trailingBlanks == TrailingBlanks::kTrim);
}

std::optional<std::string> writeFinalNewline(const Style& style) {
  if (style.finalNewline == FinalNewline::kKeep) return std::nullopt;
  return flagText(style.finalNewline == FinalNewline::kInsert);
}

// This takes a member of Style, a plain bool, where readFlagOf takes an optional member of
// Settings. A table row names both, and the compiler does not check that they belong to the same
// setting.
template <bool Style::*member>
std::optional<std::string> writeFlagOf(const Style& style) {
  return flagText(style.*member);
}

std::optional<std::string> writeDirectives(const Style& style) {
  return std::string(directiveStyleName(style.directives));
}

// Whether to keep the file's style is a choice for each run, not a style.
std::optional<std::string> writeNothing(const Style& /*style*/) { return std::nullopt; }

// ---- The table ------------------------------------------------------------

constexpr std::size_t kMaxWidth = 16;
// The widths are literals because SettingValue holds views: the text has to outlive the vectors
// offeredValues returns. The list must have kMaxWidth entries, as any left over would be empty
// strings.
constexpr std::string_view kWidths[kMaxWidth] = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                                 "9", "10", "11", "12", "13", "14", "15", "16"};

constexpr SettingValue kIndentStyleValues[] = {{"space", "spaces"}, {"tab", "tabs"}};
// Two switches write one setting with opposite values. A non-empty `sets` marks a flag as a
// switch, and flagSummary then prints its name alone.
constexpr SettingFlag kIndentStyleFlags[] = {{"use-tabs", "tab", ""}, {"use-spaces", "space", ""}};
constexpr FlagHelp kIndentStyleHelp[] = {{"--use-tabs, --use-spaces", "indent with tabs, or spaces (default)"}};

constexpr SettingValue kIndentSizeValues[] = {{"tab", "the tab width"}};
// The empty `sets` marks a flag that takes a value. With no list of flag values, readFlagValue
// hands the lowered text straight to readIndentSize, which is how "tab" works on the command line
// too.
constexpr SettingFlag kIndentSizeFlags[] = {{"indent-width", "", "N"}};
constexpr FlagHelp kIndentSizeHelp[] = {
    {"--indent-width N", "columns per level, 1 to 16 (default 4), or tab:\nas many as a tab"}};

constexpr SettingValue kTabWidthValues[] = {{"unset", "the indent width"}};
constexpr SettingFlag kTabWidthFlags[] = {{"tab-width", "", "N"}};
constexpr FlagHelp kTabWidthHelp[] = {{"--tab-width N", "columns per tab, 1 to 16 (default: the width)"}};

constexpr SettingValue kEndOfLineValues[] = {
    {"unset", "each line keeps its own"}, {"crlf", "CR LF"}, {"lf", "LF"}, {"cr", "CR"}};
// Once a flag has a list, readFlagValue refuses whatever is not in it. The line ends are therefore
// repeated here beside "keep", although they stand for themselves.
constexpr FlagValue kEndOfLineFlagValues[] = {{"lf", "lf"}, {"crlf", "crlf"}, {"cr", "cr"}, {"keep", "keep"}};
constexpr SettingFlag kEndOfLineFlags[] = {{"end-of-line", "", "END", kEndOfLineFlagValues}};
constexpr FlagHelp kEndOfLineHelp[] = {
    {"--end-of-line=END", "end every line with lf, crlf or cr; keep:\neach line keeps its own (default)"}};

constexpr SettingValue kTrimValues[] = {{"true", "removed"}, {"false", "kept, on blank lines too"}};
constexpr SettingFlag kTrimFlags[] = {{"keep-trailing-blanks", "false", ""}, {"trim-trailing-blanks", "true", ""}};
constexpr FlagHelp kTrimHelp[] = {{"--keep-trailing-blanks", "keep blanks at line ends and on blank lines"},
                                  {"--trim-trailing-blanks", "remove them (default)"}};

constexpr SettingValue kFinalNewlineValues[] = {
    {"unset", "as the file has it"}, {"true", "always"}, {"false", "never"}};
// The command line has its own words here: "insert" is translated to "true" before
// readFinalNewline sees it. "true" itself is not in the list, so --final-newline=true is refused.
constexpr FlagValue kFinalNewlineFlagValues[] = {{"insert", "true"}, {"remove", "false"}, {"keep", "keep"}};
constexpr SettingFlag kFinalNewlineFlags[] = {{"final-newline", "", "WHAT", kFinalNewlineFlagValues}};
constexpr FlagHelp kFinalNewlineHelp[] = {
    {"--final-newline=WHAT",
     "insert a line end at the end of the file,\nremove it, or keep what the file has (default)"}};

constexpr SettingValue kIndentCaseValues[] = {{"false", "level with Select Case"}, {"true", "a level in"}};
constexpr SettingFlag kIndentCaseFlags[] = {{"indent-case", "true", ""}, {"no-indent-case", "false", ""}};
constexpr FlagHelp kIndentCaseHelp[] = {{"--indent-case", "Case lines a level inside Select Case"},
                                        {"--no-indent-case", "Case lines level with Select Case (default)"}};

constexpr SettingValue kProcedureBodyValues[] = {{"true", "a level in"}, {"false", "level with their first line"}};
constexpr SettingFlag kProcedureBodyFlags[] = {{"no-indent-procedure-body", "false", ""},
                                               {"indent-procedure-body", "true", ""}};
constexpr FlagHelp kProcedureBodyHelp[] = {
    {"--no-indent-procedure-body", "bodies of Sub, Function, Property, Type and\nEnum level with their header"},
    {"--indent-procedure-body", "those bodies a level in (default)"}};

constexpr SettingValue kIndentWithValues[] = {{"true", "a level in"}, {"false", "level with With"}};
constexpr SettingFlag kIndentWithFlags[] = {{"no-indent-with", "false", ""}, {"indent-with", "true", ""}};
constexpr FlagHelp kIndentWithHelp[] = {{"--no-indent-with", "bodies of With level with the With"},
                                        {"--indent-with", "With bodies a level in (default)"}};

constexpr SettingValue kDirectivesValues[] = {{"indent", "level with the code, arms a level in"},
                                              {"flat", "level with the code, and their arms"},
                                              {"column1", "in column 1, arms level with the code"}};
// With no list of its own, this flag takes the setting's values, and wantedValues and flagSummary
// fall back to them as well.
constexpr SettingFlag kDirectivesFlags[] = {{"directives", "", "STYLE"}};
constexpr FlagHelp kDirectivesHelp[] = {
    {"--directives=STYLE", "#If lines and arms: indent (default), flat\nor column1"}};

constexpr SettingValue kKeepFileStyleValues[] = {{"false", "not kept"},
                                                 {"true", "kept: the style most of its lines follow"}};
constexpr SettingFlag kKeepFileStyleFlags[] = {{"keep-file-style", "true", ""}, {"no-keep-file-style", "false", ""}};
constexpr FlagHelp kKeepFileStyleHelp[] = {
    {"--keep-file-style", "format each file in the style most of its\nlines already follow"},
    {"--no-keep-file-style", "use the configured style (default)"}};

// No style: whether a walk through folders reads Office documents too, so
// that a tree can ask for it in its .editorconfig.
constexpr SettingValue kOfficeValues[] = {{"false", "not searched for"},
                                          {"true", "searched for in folders, their modules checked"}};
constexpr SettingFlag kOfficeFlags[] = {{"office", "true", ""}, {"no-office", "false", ""}};
constexpr FlagHelp kOfficeHelp[] = {
    {"--office", "in folders, check the VBA modules of Office\ndocuments (.xlsm, .docm, .xls, ...) too"},
    {"--no-office", "in folders, leave Office documents alone (default)"}};

// No style: the revision whose letter case files get back, so that a tree
// can ask for it in its .editorconfig.
constexpr SettingValue kCaseFromValues[] = {{"unset", "letters as the file has them"}};
constexpr SettingFlag kCaseFromFlags[] = {{"case-from", "", "REV"}};
constexpr FlagHelp kCaseFromHelp[] = {{"--case-from=REV",
                                       "restore the letter case git revision REV\n(HEAD, a branch, a commit) has, in "
                                       "lines that\ndiffer from it only in case, outside strings\nand comments"}};

// Rows are filled by position, in the order of SettingInfo's fields. The reader, unsetOf,
// overlayOf and the writer of a row must all concern the same member; a mix-up between members of
// one type still compiles and would read one setting while clearing or layering another. Row order
// is also the order of the --help text and the .editorconfig lines. A setting that is no part of
// Style uses writeNothing, and the last two fields are given just where they differ from their
// defaults.
constexpr SettingInfo kSettings[] = {
    {"indent_style", "Indent with", kIndentStyleValues, kNoWidths, "space", true, kIndentStyleFlags, kIndentStyleHelp,
     readIndentStyle, unsetOf<&Settings::useTabs>, overlayOf<&Settings::useTabs>, writeIndentStyle},
    {"indent_size", "Indent width", kIndentSizeValues, 0, "4", true, kIndentSizeFlags, kIndentSizeHelp, readIndentSize,
     unsetOf<&Settings::indentWidth>, overlayOf<&Settings::indentWidth>, writeIndentSize},
    {"tab_width", "Tab width", kTabWidthValues, 1, "unset", true, kTabWidthFlags, kTabWidthHelp, readTabWidth,
     unsetOf<&Settings::tabWidth>, overlayOf<&Settings::tabWidth>, writeTabWidth},
    {"end_of_line", "Line ends", kEndOfLineValues, kNoWidths, "unset", true, kEndOfLineFlags, kEndOfLineHelp,
     readEndOfLine, unsetOf<&Settings::endOfLine>, overlayOf<&Settings::endOfLine>, writeEndOfLine},
    {"trim_trailing_whitespace", "Trailing blanks", kTrimValues, kNoWidths, "true", true, kTrimFlags, kTrimHelp,
     readTrimTrailingWhitespace, unsetOf<&Settings::trimTrailingWhitespace>,
     overlayOf<&Settings::trimTrailingWhitespace>, writeTrimTrailingWhitespace},
    {"insert_final_newline", "Line end at the end", kFinalNewlineValues, kNoWidths, "unset", true, kFinalNewlineFlags,
     kFinalNewlineHelp, readFinalNewline, unsetOf<&Settings::finalNewline>, overlayOf<&Settings::finalNewline>,
     writeFinalNewline},
    {"vbfmt_indent_case", "Case lines", kIndentCaseValues, kNoWidths, "false", true, kIndentCaseFlags, kIndentCaseHelp,
     readFlagOf<&Settings::indentCase>, unsetOf<&Settings::indentCase>, overlayOf<&Settings::indentCase>,
     writeFlagOf<&Style::indentCase>},
    {"vbfmt_indent_procedure_body", "Procedure, Type and Enum bodies", kProcedureBodyValues, kNoWidths, "true", true,
     kProcedureBodyFlags, kProcedureBodyHelp, readFlagOf<&Settings::indentProcedureBody>,
     unsetOf<&Settings::indentProcedureBody>, overlayOf<&Settings::indentProcedureBody>,
     writeFlagOf<&Style::indentProcedureBody>},
    {"vbfmt_indent_with", "With bodies", kIndentWithValues, kNoWidths, "true", true, kIndentWithFlags, kIndentWithHelp,
     readFlagOf<&Settings::indentWith>, unsetOf<&Settings::indentWith>, overlayOf<&Settings::indentWith>,
     writeFlagOf<&Style::indentWith>},
    {"vbfmt_directives", "#If lines", kDirectivesValues, kNoWidths, "indent", true, kDirectivesFlags, kDirectivesHelp,
     readDirectives, unsetOf<&Settings::directives>, overlayOf<&Settings::directives>, writeDirectives},
    {"vbfmt_keep_file_style", "The file's own style", kKeepFileStyleValues, kNoWidths, "false", false,
     kKeepFileStyleFlags, kKeepFileStyleHelp, readFlagOf<&Settings::keepFileStyle>, unsetOf<&Settings::keepFileStyle>,
     overlayOf<&Settings::keepFileStyle>, writeNothing},
    {"vbfmt_office", "Office documents in folders", kOfficeValues, kNoWidths, "false", false, kOfficeFlags, kOfficeHelp,
     readFlagOf<&Settings::office>, unsetOf<&Settings::office>, overlayOf<&Settings::office>, writeNothing, false},
    {"vbfmt_case_from", "Letter case from git", kCaseFromValues, kNoWidths, "unset", false, kCaseFromFlags,
     kCaseFromHelp, readRevision, unsetOf<&Settings::caseFrom>, overlayOf<&Settings::caseFrom>, writeNothing, false,
     "a git revision"},
};

// The column at which help text starts, after the flags.
constexpr std::size_t kHelpColumn = 31;

}  // namespace

// The span views a constexpr array of static storage, so it and the pointers from findSetting stay
// valid for the whole run.
std::span<const SettingInfo> settingTable() { return kSettings; }

const SettingInfo* findSetting(std::string_view key) {
  // Keys are compared exactly, letter case included, and a null result is how readSetting
  // recognises another tool's key.
  for (const SettingInfo& setting : kSettings) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

bool readFlagValue(const SettingInfo& setting, const SettingFlag& flag, std::string_view value, Settings& settings) {
  // `given` is a view into this string, or into the static table after a translation, so the
  // string has to live until the reader has run. A setting with anyValue keeps its letter case, as
  // git revisions may differ by case.
  const std::string lower = setting.anyValue.empty() ? lowered(value) : std::string(value);
  std::string_view given = lower;
  if (!flag.values.empty()) {
    // Emptying the view makes "no match" visible after the loop, which relies on every listed flag
    // value naming a non-empty setting value. For --final-newline=Insert, the text is lowered to
    // "insert", found, and passed on as "true".
    given = {};
    for (const FlagValue& known : flag.values) {
      if (known.text == lower) given = known.setting;
    }
    if (given.empty()) return false;
  }
  // The reader works on a copy that is assigned back on success, so a refused value leaves the
  // caller's settings unchanged whatever the reader did before failing.
  Settings read = settings;
  if (!setting.read(given, true, read)) return false;
  settings = read;
  return true;
}

std::string wantedValues(const SettingInfo& setting, const SettingFlag& flag) {
  if (setting.widthsAt != kNoWidths) return "a number from 1 to " + std::to_string(kMaxWidth);
  if (!setting.anyValue.empty()) return std::string(setting.anyValue);
  std::vector<std::string_view> names;
  for (const FlagValue& value : flag.values) names.push_back(value.text);
  // The flag's own words take precedence, since they are what readFlagValue accepts; the setting's
  // values are named when the flag has none.
  if (flag.values.empty()) {
    for (const SettingValue& value : setting.values) names.push_back(value.text);
  }
  std::string wanted;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The word "or" goes before the last name and a comma before those in between. Four names give
    // "lf, crlf, cr or keep", two give "a or b", and a single name gets no separator.
    if (i > 0) wanted += i + 1 == names.size() ? " or " : ", ";
    wanted += names[i];
  }
  return wanted;
}

std::vector<SettingValue> offeredValues(const SettingInfo& setting) {
  std::vector<SettingValue> offered(setting.values.begin(), setting.values.end());
  if (setting.widthsAt != kNoWidths) {
    std::vector<SettingValue> widths;
    for (std::string_view width : kWidths) widths.push_back({width, width});
    // The widths go in as one block at index widthsAt, which must not exceed the number of listed
    // values. For indent_size the index is 0, giving 1 to 16 and then "tab"; for tab_width it is
    // 1, giving "unset" and then 1 to 16.
    offered.insert(offered.begin() + static_cast<std::ptrdiff_t>(setting.widthsAt), widths.begin(), widths.end());
  }
  return offered;
}

std::string flagSummary(const SettingInfo& setting) {
  std::string summary;
  for (const SettingFlag& flag : setting.flags) {
    if (!summary.empty()) summary += ", ";
    summary.append("--").append(flag.name);
    if (!flag.sets.empty()) continue;
    // Widths and free values are too many to list, so the placeholder word is shown instead:
    // "--indent-width N" with a blank, "--case-from=REV" with an equals sign.
    if (setting.widthsAt != kNoWidths || !setting.anyValue.empty()) {
      summary.append(setting.anyValue.empty() ? " " : "=").append(flag.argument);
      continue;
    }
    std::string_view separator = "=";
    // std::exchange yields the current separator and leaves "|" for the next round, so the first
    // value follows "=" and the others "|", as in "--final-newline=insert|remove|keep".
    for (const FlagValue& value : flag.values) summary.append(std::exchange(separator, "|")).append(value.text);
    if (!flag.values.empty()) continue;
    for (const SettingValue& value : setting.values) summary.append(std::exchange(separator, "|")).append(value.text);
  }
  return summary;
}

std::string settingsUsage() {
  std::string usage;
  for (const SettingInfo& setting : kSettings) {
    for (const FlagHelp& help : setting.help) {
      std::string line = "      " + std::string(help.flags);
      // At least one blank must remain before the help column. "--use-tabs, --use-spaces" with its
      // indent of 6 takes 30 columns and just fits; "--no-indent-procedure-body" takes 32 and gets
      // a line to itself. This test also keeps the resize below from cutting off a long flag.
      if (line.size() + 1 > kHelpColumn) {
        usage += line + "\n";
        line.clear();
      }
      std::string_view text = help.text;
      for (;;) {
        // On the first round the line may still hold the flags, and later it is empty, so the same
        // padding aligns the first line of text and its continuations. When no '\n' is left, `end`
        // is npos and substr takes all the remaining text.
        line.resize(kHelpColumn, ' ');
        const std::size_t end = text.find('\n');
        usage += line + std::string(text.substr(0, end)) + "\n";
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        line.clear();
      }
    }
  }
  return usage;
}

bool readSetting(std::string_view key, std::string_view value, Settings& settings) {
  const vbfmt::SettingInfo* setting = vbfmt::findSetting(key);
  if (setting == nullptr) return true;  // another tool's key
  // This is handled before the reader runs, because the readers do not take "unset" as a value. It
  // clears whatever an earlier call stored in these settings, so that a lower layer or the default
  // decides again.
  if (equalsIgnoringCase(value, "unset")) {
    setting->unset(settings);
    return true;
  }
  Settings read = settings;
  // As in readFlagValue, the reader gets a copy, and lowered text unless the setting takes a value
  // of its own. Passing false for the command line makes "keep" no value of insert_final_newline
  // here.
  if (!setting->read(setting->anyValue.empty() ? lowered(value) : std::string(value), false, read)) return false;
  settings = read;
  return true;
}

void overlay(Settings& base, const Settings& over) {
  // Layering goes by the table, so a new member of Settings is not carried over until it has a row
  // here. Layers are applied from the weakest to the strongest, as each call lets `over` win.
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) setting.overlay(base, over);
}

Style styleOf(const Settings& settings) {
  Style style;
  // An empty optional does not equal 0, so a width that was not given is not mistaken for "tab".
  const bool widthIsTab = settings.indentWidth == std::size_t{0};
  if (settings.indentWidth && !widthIsTab) style.indentWidth = *settings.indentWidth;
  // The order of these steps matters: the tab width falls back on the indent width, and an indent
  // of "tab" then takes the finished tab width. Indent 2 alone gives 2 and 2; "tab" with a tab
  // width of 8 gives 8 and 8; "tab" alone leaves both at Style's default indent width.
  style.tabWidth = settings.tabWidth.value_or(style.indentWidth);
  if (widthIsTab) style.indentWidth = style.tabWidth;
  style.useTabs = settings.useTabs.value_or(style.useTabs);
  style.indentCase = settings.indentCase.value_or(style.indentCase);
  style.indentProcedureBody = settings.indentProcedureBody.value_or(style.indentProcedureBody);
  style.indentWith = settings.indentWith.value_or(style.indentWith);
  style.directives = settings.directives.value_or(style.directives);
  // The default, trimming, is set here rather than taken from Style, and a bool can yield just
  // kTrim or kKeep. keepFileStyle, office and caseFrom have no counterpart in this function and
  // have to be read from the Settings themselves.
  style.trailingBlanks = settings.trimTrailingWhitespace.value_or(true) ? TrailingBlanks::kTrim : TrailingBlanks::kKeep;
  style.endOfLine = settings.endOfLine.value_or(style.endOfLine);
  style.finalNewline = settings.finalNewline.value_or(style.finalNewline);
  return style;
}

std::string editorConfigLines(const Style& style) {
  std::string out;
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    // A writer that returns nothing drops the whole line, key included, so a reader of the section
    // sees that setting as not given. The section header is not part of the result.
    if (const std::optional<std::string> value = setting.write(style)) {
      out.append(setting.key).append(" = ").append(*value).append("\n");
    }
  }
  return out;
}

}  // namespace vbfmt
