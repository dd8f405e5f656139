// Style settings by name: reading .editorconfig values, layering the
// command line over the files, the style they give, and the section
// --infer writes, read back.
#include "vbfmt/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct SettingCase {
  std::vector<std::pair<std::string_view, std::string_view>> lines;  // read in order
  bool accepted;                                                     // every line
  Style style;                                                       // that they give
};

TEST(SettingsTest, ReadsEditorConfigValues) {
  const SettingCase cases[] = {
      {{}, true, Style{}},
      {{{"indent_style", "tab"}}, true, Style{.useTabs = true}},
      {{{"indent_size", "2"}}, true, Style{.indentWidth = 2, .tabWidth = 2}},
      {{{"indent_size", "2"}, {"tab_width", "8"}}, true, Style{.indentWidth = 2, .tabWidth = 8}},
      {{{"tab_width", "8"}, {"indent_size", "tab"}}, true, Style{.indentWidth = 8, .tabWidth = 8}},
      {{{"indent_size", "tab"}}, true, Style{}},
      {{{"vbfmt_indent_case", "TRUE"}, {"vbfmt_indent_with", "false"}},
       true,
       Style{.indentCase = true, .indentWith = false}},
      {{{"vbfmt_indent_procedure_body", "false"}}, true, Style{.indentProcedureBody = false}},
      {{{"vbfmt_directives", "Column1"}}, true, Style{.directives = DirectiveStyle::kColumnOne}},
      {{{"trim_trailing_whitespace", "false"}}, true, Style{.trailingBlanks = TrailingBlanks::kKeep}},
      {{{"trim_trailing_whitespace", "true"}}, true, Style{}},
      {{{"end_of_line", "crlf"}}, true, Style{.endOfLine = EndOfLine::kCrLf}},
      {{{"end_of_line", "LF"}}, true, Style{.endOfLine = EndOfLine::kLf}},
      {{{"end_of_line", "cr"}}, true, Style{.endOfLine = EndOfLine::kCr}},
      {{{"insert_final_newline", "true"}}, true, Style{.finalNewline = FinalNewline::kInsert}},
      {{{"insert_final_newline", "false"}}, true, Style{.finalNewline = FinalNewline::kRemove}},
      // "unset" takes back what an earlier section set.
      {{{"indent_size", "2"}, {"indent_size", "unset"}}, true, Style{}},
      {{{"indent_style", "tab"}, {"indent_style", "unset"}}, true, Style{}},
      {{{"vbfmt_directives", "flat"}, {"vbfmt_directives", "UNSET"}}, true, Style{}},
      {{{"end_of_line", "cr"}, {"end_of_line", "unset"}}, true, Style{}},
      {{{"trim_trailing_whitespace", "false"}, {"trim_trailing_whitespace", "unset"}}, true, Style{}},
      {{{"insert_final_newline", "false"}, {"insert_final_newline", "unset"}}, true, Style{}},
      // Keys of other tools are none of vbfmt's business.
      {{{"charset", "latin1"}, {"max_line_length", "off"}}, true, Style{}},
      // A value vbfmt cannot use is refused, and changes nothing.
      {{{"indent_size", "2"}, {"indent_size", "17"}}, false, Style{.indentWidth = 2, .tabWidth = 2}},
      {{{"indent_size", "0"}}, false, Style{}},
      {{{"tab_width", "tab"}}, false, Style{}},
      {{{"indent_style", "tabs"}}, false, Style{}},
      {{{"vbfmt_indent_case", "yes"}}, false, Style{}},
      {{{"vbfmt_directives", "column2"}}, false, Style{}},
      {{{"end_of_line", "native"}}, false, Style{}},
      {{{"end_of_line", "keep"}}, false, Style{}},
      {{{"trim_trailing_whitespace", "yes"}}, false, Style{}},
      {{{"insert_final_newline", "1"}}, false, Style{}},
  };
  for (const SettingCase& c : cases) {
    Settings settings;
    bool accepted = true;
    std::string described;
    for (const auto& [key, value] : c.lines) {
      accepted = readSetting(key, value, settings) && accepted;
      described.append(key).append(" = ").append(value).append("; ");
    }
    EXPECT_EQ(accepted, c.accepted) << described;
    EXPECT_EQ(styleOf(settings), c.style) << described;
  }
}

TEST(SettingsTest, CommandLineOverridesEachSettingItGives) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string_view, std::string_view>> files;
    Settings commandLine;
    Style style;
  };
  const Case cases[] = {
      {"width over width", {{"indent_size", "2"}}, {.indentWidth = 3}, Style{.indentWidth = 3, .tabWidth = 3}},
      {"a width keeps the files' tab width",
       {{"indent_size", "2"}, {"tab_width", "8"}},
       {.indentWidth = 4},
       Style{.indentWidth = 4, .tabWidth = 8}},
      // indent_size = tab is as wide as the tab width, wherever that is set.
      {"tab width under indent_size = tab",
       {{"indent_size", "tab"}},
       {.tabWidth = 8, .useTabs = true},
       Style{.indentWidth = 8, .tabWidth = 8, .useTabs = true}},
      {"a width over indent_size = tab",
       {{"indent_size", "tab"}},
       {.indentWidth = 2},
       Style{.indentWidth = 2, .tabWidth = 2}},
      {"flags", {{"vbfmt_indent_case", "true"}}, {.indentCase = false}, Style{}},
      {"what the command line leaves",
       {{"vbfmt_indent_case", "true"}},
       {.useTabs = true},
       Style{.useTabs = true, .indentCase = true}},
      {"trailing blanks kept over trimmed",
       {{"trim_trailing_whitespace", "true"}},
       {.trimTrailingWhitespace = false},
       Style{.trailingBlanks = TrailingBlanks::kKeep}},
      // The command line can ask each line to keep its own line end, and
      // the file its end, whatever .editorconfig says.
      {"line ends kept over end_of_line", {{"end_of_line", "crlf"}}, {.endOfLine = EndOfLine::kKeep}, Style{}},
      {"a line end over another",
       {{"end_of_line", "crlf"}},
       {.endOfLine = EndOfLine::kLf},
       Style{.endOfLine = EndOfLine::kLf}},
      {"the end kept over insert_final_newline",
       {{"insert_final_newline", "false"}},
       {.finalNewline = FinalNewline::kKeep},
       Style{}},
  };
  for (const Case& c : cases) {
    Settings settings;
    for (const auto& [key, value] : c.files) ASSERT_TRUE(readSetting(key, value, settings)) << c.name;
    overlay(settings, c.commandLine);
    EXPECT_EQ(styleOf(settings), c.style) << c.name;
  }
}

// What --infer writes reads back as the style it was written from.
TEST(SettingsTest, EditorConfigLinesReadBackAsTheirStyle) {
  const Style styles[] = {
      Style{},
      Style{.indentWidth = 2, .tabWidth = 2, .indentCase = true},
      Style{.indentWidth = 8, .tabWidth = 8, .useTabs = true, .indentProcedureBody = false},
      Style{.indentWidth = 3, .tabWidth = 4, .useTabs = true, .indentWith = false},
      Style{.directives = DirectiveStyle::kFlat},
      Style{.directives = DirectiveStyle::kColumnOne},
      Style{.trailingBlanks = TrailingBlanks::kKeep, .endOfLine = EndOfLine::kCrLf},
      Style{.endOfLine = EndOfLine::kLf, .finalNewline = FinalNewline::kInsert},
      Style{.endOfLine = EndOfLine::kCr, .finalNewline = FinalNewline::kRemove},
  };
  for (const Style& style : styles) {
    const std::string lines = editorConfigLines(style);
    Settings settings;
    std::string_view rest = lines;
    while (!rest.empty()) {
      const std::string_view line = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(line.size() + 1);
      const std::size_t equals = line.find(" = ");
      ASSERT_NE(equals, std::string_view::npos) << line;
      EXPECT_TRUE(readSetting(line.substr(0, equals), line.substr(equals + 3), settings)) << line;
    }
    EXPECT_EQ(styleOf(settings), style) << lines;
  }
}

}  // namespace
