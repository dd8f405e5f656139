// Style settings by name.
#include "vbfmt/settings.h"

#include <charconv>

#include "common/text.h"

namespace {

bool readWidth(std::string_view value, std::optional<std::size_t>& width) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > 16) return false;
  width = number;
  return true;
}

bool readFlag(std::string_view value, std::optional<bool>& flag) {
  if (equalsIgnoringCase(value, "true")) {
    flag = true;
  } else if (equalsIgnoringCase(value, "false")) {
    flag = false;
  } else {
    return false;
  }
  return true;
}

bool readDirectives(std::string_view value, std::optional<DirectiveStyle>& directives) {
  std::string lower(value);
  for (char& c : lower) c = toLower(c);
  const std::optional<DirectiveStyle> style = parseDirectiveStyle(lower);
  if (style) directives = style;
  return style.has_value();
}

bool readEndOfLine(std::string_view value, std::optional<EndOfLine>& endOfLine) {
  std::string lower(value);
  for (char& c : lower) c = toLower(c);
  const std::optional<LineEnd> end = parseLineEnd(lower);
  if (end) endOfLine = endOfLineOf(*end);
  return end.has_value();
}

bool readFinalNewline(std::string_view value, std::optional<FinalNewline>& finalNewline) {
  std::optional<bool> insert;
  if (!readFlag(value, insert)) return false;
  finalNewline = *insert ? FinalNewline::kInsert : FinalNewline::kRemove;
  return true;
}

// Reads a value into `read`, a copy of the settings: the caller keeps it
// only if the value can be used.
bool readInto(std::string_view key, std::string_view value, Settings& read) {
  if (key == "indent_style") {
    if (value != "tab" && value != "space") return false;
    read.useTabs = value == "tab";
    return true;
  }
  if (key == "indent_size") {
    if (value == "tab") {
      read.indentWidth = 0;
      return true;
    }
    return readWidth(value, read.indentWidth);
  }
  if (key == "tab_width") return readWidth(value, read.tabWidth);
  if (key == "end_of_line") return readEndOfLine(value, read.endOfLine);
  if (key == "trim_trailing_whitespace") return readFlag(value, read.trimTrailingWhitespace);
  if (key == "insert_final_newline") return readFinalNewline(value, read.finalNewline);
  if (key == "vbfmt_indent_case") return readFlag(value, read.indentCase);
  if (key == "vbfmt_indent_procedure_body") return readFlag(value, read.indentProcedureBody);
  if (key == "vbfmt_indent_with") return readFlag(value, read.indentWith);
  if (key == "vbfmt_keep_file_style") return readFlag(value, read.keepFileStyle);
  if (key == "vbfmt_directives") return readDirectives(value, read.directives);
  return true;
}

// Clears the setting `key` names, if vbfmt reads it.
void unsetKey(std::string_view key, Settings& settings) {
  if (key == "indent_style") settings.useTabs.reset();
  if (key == "indent_size") settings.indentWidth.reset();
  if (key == "tab_width") settings.tabWidth.reset();
  if (key == "end_of_line") settings.endOfLine.reset();
  if (key == "trim_trailing_whitespace") settings.trimTrailingWhitespace.reset();
  if (key == "insert_final_newline") settings.finalNewline.reset();
  if (key == "vbfmt_indent_case") settings.indentCase.reset();
  if (key == "vbfmt_indent_procedure_body") settings.indentProcedureBody.reset();
  if (key == "vbfmt_indent_with") settings.indentWith.reset();
  if (key == "vbfmt_keep_file_style") settings.keepFileStyle.reset();
  if (key == "vbfmt_directives") settings.directives.reset();
}

template <typename T>
void overlayOne(std::optional<T>& base, const std::optional<T>& over) {
  if (over) base = over;
}

}  // namespace

bool readSetting(std::string_view key, std::string_view value, Settings& settings) {
  if (equalsIgnoringCase(value, "unset")) {
    unsetKey(key, settings);
    return true;
  }
  Settings read = settings;
  if (!readInto(key, value, read)) return false;
  settings = read;
  return true;
}

void overlay(Settings& base, const Settings& over) {
  overlayOne(base.indentWidth, over.indentWidth);
  overlayOne(base.tabWidth, over.tabWidth);
  overlayOne(base.useTabs, over.useTabs);
  overlayOne(base.indentCase, over.indentCase);
  overlayOne(base.indentProcedureBody, over.indentProcedureBody);
  overlayOne(base.indentWith, over.indentWith);
  overlayOne(base.directives, over.directives);
  overlayOne(base.keepFileStyle, over.keepFileStyle);
  overlayOne(base.trimTrailingWhitespace, over.trimTrailingWhitespace);
  overlayOne(base.endOfLine, over.endOfLine);
  overlayOne(base.finalNewline, over.finalNewline);
}

Style styleOf(const Settings& settings) {
  Style style;
  const bool widthIsTab = settings.indentWidth == std::size_t{0};
  if (settings.indentWidth && !widthIsTab) style.indentWidth = *settings.indentWidth;
  style.tabWidth = settings.tabWidth.value_or(style.indentWidth);
  if (widthIsTab) style.indentWidth = style.tabWidth;
  style.useTabs = settings.useTabs.value_or(style.useTabs);
  style.indentCase = settings.indentCase.value_or(style.indentCase);
  style.indentProcedureBody = settings.indentProcedureBody.value_or(style.indentProcedureBody);
  style.indentWith = settings.indentWith.value_or(style.indentWith);
  style.directives = settings.directives.value_or(style.directives);
  style.trailingBlanks = settings.trimTrailingWhitespace.value_or(true) ? TrailingBlanks::kTrim : TrailingBlanks::kKeep;
  style.endOfLine = settings.endOfLine.value_or(style.endOfLine);
  style.finalNewline = settings.finalNewline.value_or(style.finalNewline);
  return style;
}

std::string editorConfigLines(const Style& style) {
  auto flag = [](bool on) { return on ? "true\n" : "false\n"; };
  std::string out;
  out += style.useTabs ? "indent_style = tab\n" : "indent_style = space\n";
  out += "indent_size = " + std::to_string(style.indentWidth) + "\n";
  if (style.tabWidth != style.indentWidth) out += "tab_width = " + std::to_string(style.tabWidth) + "\n";
  if (const std::optional<LineEnd> end = lineEndOf(style.endOfLine)) {
    out += "end_of_line = " + std::string(nameOf(*end)) + "\n";
  }
  if (style.trailingBlanks != TrailingBlanks::kKeepOnBlankLines) {
    out += std::string("trim_trailing_whitespace = ") + flag(style.trailingBlanks == TrailingBlanks::kTrim);
  }
  if (style.finalNewline != FinalNewline::kKeep) {
    out += std::string("insert_final_newline = ") + flag(style.finalNewline == FinalNewline::kInsert);
  }
  out += std::string("vbfmt_indent_case = ") + flag(style.indentCase);
  out += std::string("vbfmt_indent_procedure_body = ") + flag(style.indentProcedureBody);
  out += std::string("vbfmt_indent_with = ") + flag(style.indentWith);
  out += "vbfmt_directives = " + std::string(nameOf(style.directives)) + "\n";
  return out;
}
