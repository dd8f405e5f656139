// Style settings by name: reading .editorconfig values, layering the
// command line over the files, the style they give, and the section
// --infer writes, read back.
#include "vbfmt/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vbfmt {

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

// ---- The table of settings ------------------------------------------------------

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

bool offers(const vbfmt::SettingInfo& setting, std::string_view value) {
  for (const vbfmt::SettingValue& offered : vbfmt::offeredValues(setting)) {
    if (offered.text == value) return true;
  }
  return false;
}

// Each value the page offers reads, in any letter case, and the default
// it marks is vbfmt's.
TEST(SettingTableTest, OfferedValuesReadInAnyCaseAndTheDefaultIsVbfmts) {
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    EXPECT_EQ(vbfmt::findSetting(setting.key), &setting) << setting.key;
    EXPECT_TRUE(offers(setting, setting.byDefault)) << setting.key;
    for (const vbfmt::SettingValue& value : vbfmt::offeredValues(setting)) {
      Settings lower;
      Settings upper;
      EXPECT_TRUE(readSetting(setting.key, value.text, lower)) << setting.key << " = " << value.text;
      EXPECT_TRUE(readSetting(setting.key, upperCase(value.text), upper)) << setting.key << " = " << value.text;
      EXPECT_EQ(lower, upper) << setting.key << " = " << value.text;
      if (value.text == setting.byDefault) {
        EXPECT_EQ(styleOf(lower), Style{}) << setting.key;
      }
    }
  }
}

// What --infer writes is a value the page offers, for the settings --infer
// proposes, and for them only.
TEST(SettingTableTest, InferredValuesAreOffered) {
  const Style styles[] = {
      Style{},
      Style{.indentWidth = 3, .tabWidth = 8, .useTabs = true, .indentCase = true, .indentWith = false},
      Style{.directives = DirectiveStyle::kColumnOne,
            .trailingBlanks = TrailingBlanks::kKeep,
            .endOfLine = EndOfLine::kCr,
            .finalNewline = FinalNewline::kRemove},
      Style{.endOfLine = EndOfLine::kCrLf, .finalNewline = FinalNewline::kInsert},
  };
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    bool written = false;
    for (const Style& style : styles) {
      const std::optional<std::string> value = setting.write(style);
      if (!value) continue;
      written = true;
      EXPECT_TRUE(offers(setting, *value)) << setting.key << " = " << *value;
    }
    EXPECT_EQ(written, setting.inferred) << setting.key;
  }
}

// A flag reads its value as the setting does, in any letter case; a flag
// that takes a value refuses "unset", which only .editorconfig gives.
TEST(SettingTableTest, FlagsReadAsTheirSettings) {
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    for (const vbfmt::SettingFlag& flag : setting.flags) {
      std::vector<std::pair<std::string_view, std::string_view>> pairs;  // the flag's value, the setting's
      if (!flag.sets.empty()) pairs.emplace_back(flag.sets, flag.sets);
      for (const vbfmt::FlagValue& value : flag.values) pairs.emplace_back(value.text, value.setting);
      // A value of its own is read as given, letter case and all.
      if (!setting.anyValue.empty()) pairs.emplace_back("HEAD", "HEAD");
      if (flag.sets.empty() && flag.values.empty() && setting.anyValue.empty()) {
        for (const vbfmt::SettingValue& value : vbfmt::offeredValues(setting)) {
          if (value.text != "unset") pairs.emplace_back(value.text, value.text);
        }
      }
      EXPECT_FALSE(pairs.empty()) << flag.name;
      for (const auto& [given, meant] : pairs) {
        Settings fromFlag;
        EXPECT_TRUE(vbfmt::readFlagValue(setting, flag, upperCase(given), fromFlag)) << flag.name << " " << given;
        if (meant == "keep") continue;  // the command line's own
        Settings fromFile;
        EXPECT_TRUE(readSetting(setting.key, meant, fromFile)) << setting.key << " = " << meant;
        EXPECT_EQ(fromFlag, fromFile) << flag.name << " " << given;
      }
      if (flag.sets.empty()) {
        Settings settings;
        EXPECT_FALSE(vbfmt::readFlagValue(setting, flag, "unset", settings)) << flag.name;
        EXPECT_EQ(settings, Settings{}) << flag.name;
      }
    }
  }
}

// Whether `text` names the flag `name` whole: not as the start of a
// longer one, as --indent-with starts --indent-width.
bool namesFlag(std::string_view text, std::string_view name) {
  const std::string flag = "--" + std::string(name);
  for (std::size_t at = text.find(flag); at != std::string_view::npos; at = text.find(flag, at + 1)) {
    const std::size_t end = at + flag.size();
    if (end == text.size() || std::string_view(" ,=\n").find(text[end]) != std::string_view::npos) return true;
  }
  return false;
}

// --help lists every flag of every setting.
TEST(SettingTableTest, UsageListsEveryFlag) {
  const std::string usage = vbfmt::settingsUsage();
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    for (const vbfmt::SettingFlag& flag : setting.flags) EXPECT_TRUE(namesFlag(usage, flag.name)) << flag.name;
  }
}

}  // namespace

}  // namespace vbfmt
