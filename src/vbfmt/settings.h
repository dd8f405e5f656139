// Style settings by name, as .editorconfig files, the command line, an
// editor or a share link give them: the keys EditorConfig defines for
// indentation, trailing blanks, line ends and the final line end, and
// vbfmt's own, read from text, layered one over another, turned into a
// Style, and written back as an .editorconfig section.
#ifndef VBINDENT_VBFMT_SETTINGS_H_
#define VBINDENT_VBFMT_SETTINGS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/style.h"

namespace vbfmt {

// Settings that some source gives; what it does not give is left empty,
// for a source under it, or the default, to decide.
struct Settings {
  std::optional<std::size_t> indentWidth{};  // 1 to 16, or 0: as wide as a tab
  std::optional<std::size_t> tabWidth{};     // 1 to 16
  std::optional<bool> useTabs{};
  std::optional<bool> indentCase{};
  std::optional<bool> indentProcedureBody{};
  std::optional<bool> indentWith{};
  std::optional<DirectiveStyle> directives{};
  std::optional<bool> keepFileStyle{};
  std::optional<bool> office{};  // a folder's Office documents are checked too (vbfmt's command line)
  // The git revision whose letter case a file gets back (vbfmt's command
  // line).
  std::optional<std::string> caseFrom{};
  std::optional<bool> trimTrailingWhitespace{};
  std::optional<EndOfLine> endOfLine{};        // kKeep only from the command line
  std::optional<FinalNewline> finalNewline{};  // kKeep only from the command line

  bool operator==(const Settings&) const = default;
};

// Reads `value`, in any letter case, as the setting `key` names, an
// .editorconfig key (see vbfmt::settingTable for the keys and their
// values). The value "unset" leaves the key unset. Returns false, changing
// nothing, if vbfmt reads the key and cannot use the value; keys of other
// tools are none of vbfmt's business and are skipped.
bool readSetting(std::string_view key, std::string_view value, Settings& settings);

// Sets in `base` every setting that `over` gives.
void overlay(Settings& base, const Settings& over);

// The style that `settings` give, the defaults filling in the rest. Tabs
// are as wide as a level unless tab_width says otherwise.
Style styleOf(const Settings& settings);

// The section header that names the source files vbfmt formats, in every
// letter case: EditorConfig's globs heed case, and Windows' names do not.
inline constexpr std::string_view kSourceFilesSection =
    "[*.{[Bb][Aa][Ss],[Cc][Ll][Ss],[Ff][Rr][Mm],[Cc][Tt][Ll],[Dd][Ss][Rr],[Dd][Oo][Bb],[Pp][Aa][Gg]}]";

// The settings of `style` as .editorconfig lines, "key = value" each with
// its LF, in the order of vbfmt::settingTable; tab_width only when
// it differs from the width, end_of_line and insert_final_newline only
// when the style sets them, and trim_trailing_whitespace only when it is a
// setting (not a file's own habit, kKeepOnBlankLines).
std::string editorConfigLines(const Style& style);

// ---- The table of settings ----------------------------------------------
// Every setting vbfmt reads, once: its .editorconfig key, the values it
// takes, its default, its command-line flags and help, whether --infer
// proposes it and how the page offers it. readSetting, overlay and
// editorConfigLines above, the command line, the language server's client
// settings and the page all work from it, so that a value reads alike
// wherever it is given. Values are read in any letter case, as
// EditorConfig reads them.

// A value of a setting as .editorconfig, the client settings and share
// links write it, and as the page offers it.
struct SettingValue {
  std::string_view text;   // lower case
  std::string_view label;  // what the page shows
};

// A value a flag takes on the command line, and the setting's value it
// stands for: "keep" only the command line has, for a style's kKeep.
struct FlagValue {
  std::string_view text;     // lower case
  std::string_view setting;  // the setting's value, or "keep"
};

// A command-line flag: a switch that gives the setting one value, or a
// flag that takes one (--flag=VALUE or --flag VALUE).
struct SettingFlag {
  std::string_view name;                // without the dashes
  std::string_view sets;                // for a switch: the value; empty for a flag that takes one
  std::string_view argument;            // for a flag that takes one: the word usage shows, as "N"
  std::span<const FlagValue> values{};  // for a flag that takes one: the values, if not the setting's own
};

// Lines of --help: flags, and what they do, continued on lines of its own
// after each '\n'.
struct FlagHelp {
  std::string_view flags;
  std::string_view text;
};

struct SettingInfo {
  std::string_view key;    // in .editorconfig, the client settings and share links
  std::string_view label;  // on the page
  // The values the page offers, in its order; widths 1 to 16 are offered
  // too, at widthsAt, for a setting that takes a width.
  std::span<const SettingValue> values;
  std::size_t widthsAt;        // kNoWidths for a setting without widths
  std::string_view byDefault;  // the value that is vbfmt's default, as the page shows it ("unset" for none)
  bool inferred;               // --infer proposes it, and the page's "Infer from the code" sets it
  std::span<const SettingFlag> flags;
  std::span<const FlagHelp> help;
  // Reads `value`, in lower case, into `settings`; false if it is not one
  // of the setting's values. "keep" is one only with `commandLine`.
  bool (*read)(std::string_view value, bool commandLine, Settings& settings);
  void (*unset)(Settings& settings);
  void (*overlay)(Settings& base, const Settings& over);
  // The value --infer and the page's section write for `style`, if any.
  std::optional<std::string> (*write)(const Style& style);
  // Whether it changes how a file is formatted, as every setting of style
  // does: the page offers only those. vbfmt_office says which files a
  // folder gives instead.
  bool formats = true;
  // For a setting that takes a value of its own rather than one of
  // `values`, what it wants, as "a git revision": its value is then read
  // as given, letter case and all.
  std::string_view anyValue{};
};

inline constexpr std::size_t kNoWidths = static_cast<std::size_t>(-1);

// The settings, in the order .editorconfig lines are written.
std::span<const SettingInfo> settingTable();

// The setting whose .editorconfig key is `key`, or null.
const SettingInfo* findSetting(std::string_view key);

// Reads `value`, in any letter case, as the command line gives it for the
// flag `flag` of `setting`; false, changing nothing, if it cannot be used.
bool readFlagValue(const SettingInfo& setting, const SettingFlag& flag, std::string_view value, Settings& settings);

// What a flag that takes a value wants, for a usage error: "a number from
// 1 to 16", or the values, as "lf, crlf, cr or keep".
std::string wantedValues(const SettingInfo& setting, const SettingFlag& flag);

// The values the page offers for `setting`, widths included.
std::vector<SettingValue> offeredValues(const SettingInfo& setting);

// The flags of `setting` as the page names them: "--use-tabs, --use-spaces"
// or "--directives=indent|flat|column1".
std::string flagSummary(const SettingInfo& setting);

// The help lines of every setting, formatted as --help shows them.
std::string settingsUsage();

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_SETTINGS_H_
