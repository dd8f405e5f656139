// Style settings by name, as .editorconfig files, the command line, an
// editor or a share link give them: the keys EditorConfig defines for
// indentation, trailing blanks, line ends and the final line end, and
// vbfmt's own, read from text, layered one over another, turned into a
// Style, and written back as an .editorconfig section.
#ifndef VBINDENT_VBFMT_SETTINGS_H_
#define VBINDENT_VBFMT_SETTINGS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vbfmt/style.h"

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
  std::optional<bool> trimTrailingWhitespace{};
  std::optional<EndOfLine> endOfLine{};        // kKeep only from the command line
  std::optional<FinalNewline> finalNewline{};  // kKeep only from the command line

  bool operator==(const Settings&) const = default;
};

// Reads `value` as the setting `key` names, an .editorconfig key
// (indent_style, indent_size, tab_width, end_of_line (lf, crlf, cr),
// trim_trailing_whitespace, insert_final_newline, vbfmt_indent_case,
// vbfmt_indent_procedure_body, vbfmt_indent_with, vbfmt_directives,
// vbfmt_keep_file_style). The value "unset" leaves the key unset. Returns
// false, changing nothing, if vbfmt reads the key and cannot use the value;
// keys of other tools are none of vbfmt's business and are skipped.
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
// its LF, in the order readSetting's keys are listed; tab_width only when
// it differs from the width, end_of_line and insert_final_newline only
// when the style sets them, and trim_trailing_whitespace only when it is a
// setting (not a file's own habit, kKeepOnBlankLines).
std::string editorConfigLines(const Style& style);

#endif  // VBINDENT_VBFMT_SETTINGS_H_
