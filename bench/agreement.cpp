// Agreement with the authors of real code. Code lines are the first lines of
// statements and comments: not blank, not in the designer header, not the
// later lines of a continued statement. Four measures:
//   restore  strips the indentation from every line of each file, formats
//            it, and counts the code lines that get back exactly the leading
//            blanks their authors gave them;
//   keep     formats each file as it stands with --keep-file-style and
//            counts the code lines left as they were;
//   repair   removes or shifts the indentation of every seventh code line,
//            formats with --keep-file-style, and counts those lines put
//            back as they were;
//   check    formats every file with the .editorconfig section vbfmt
//            --infer prints for all of them, as vbfmt --check would, and
//            counts the files that would change, and of those the files
//            that differ only in blanks at line ends or on blank lines;
//            then the same with vbfmt_keep_file_style = true added.
// With --infer, the style is the one inferred from the files, as
// vbfmt --infer finds it, rather than the one the options give.
//
// Usage: vbagree [STYLE OPTIONS] [--infer] [--verbose] FILE|FOLDER...
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "files.h"
#include "options.h"
#include "vbfmt/document.h"
#include "vbfmt/editorconfig.h"
#include "vbfmt/indent.h"
#include "vbfmt/infer.h"
#include "vbfmt/scan.h"
#include "vbfmt/settings.h"

namespace vbfmt {

using common::countLeadingBlanks;

namespace {

struct Tally {
  std::size_t lines = 0;
  std::size_t agreed = 0;

  void add(const Tally& other) {
    lines += other.lines;
    agreed += other.agreed;
  }
  double percent() const {
    return lines == 0 ? 100.0 : 100.0 * static_cast<double>(agreed) / static_cast<double>(lines);
  }
};

// A source file and which of its lines are code lines.
struct Source {
  std::string path;
  std::string bytes;
  LineBreaks breaks = LineBreaks::kLf;
  std::size_t headerLines = 0;
  std::vector<bool> code;  // per line
};

Source load(const std::string& path) {
  Source source{path, {}, LineBreaks::kLf, 0, {}};
  FileIdentity identity;
  if (const std::string failure = readSourceFile(path, source.bytes, identity); !failure.empty()) {
    std::fprintf(stderr, "vbagree: %s: %s\n", path.c_str(), failure.c_str());
  }
  const std::string_view text = std::string_view(source.bytes).substr(byteOrderMarkSize(source.bytes));
  source.breaks = lineBreaksOf(source.bytes);
  source.headerLines = findDesignerHeader(text, source.breaks).lines;
  std::string_view rest = text;
  LogicalLine logical;
  bool continued = false;
  for (std::size_t number = 0; !rest.empty(); ++number) {
    const SourceLine line = takeLine(rest, source.breaks);
    if (number < source.headerLines || line.content.empty()) {
      source.code.push_back(false);
      continued = false;
      continue;
    }
    source.code.push_back(!continued);
    continued = continued ? logical.extend(line.content) : logical.start(line.content);
  }
  return source;
}

std::string_view leadingBlanks(std::string_view line) { return line.substr(0, countLeadingBlanks(line)); }

// `source` with the blanks before each line after the header replaced by
// `reindent(lineNumber, isCode, blanks)`.
template <typename Reindent>
std::string reindented(const Source& source, Reindent reindent) {
  const std::size_t bom = byteOrderMarkSize(source.bytes);
  std::string out = source.bytes.substr(0, bom);
  std::string_view rest = std::string_view(source.bytes).substr(bom);
  for (std::size_t number = 0; !rest.empty(); ++number) {
    const SourceLine line = takeLine(rest, source.breaks);
    if (number < source.headerLines) {
      out.append(line.text);
    } else {
      const std::string_view blanks = leadingBlanks(line.text);
      out.append(reindent(number, source.code[number], blanks));
      out.append(line.text.substr(blanks.size()));
    }
    out.append(line.end);
  }
  return out;
}

// Counts the code lines `counted` picks whose blanks in `formatted` are
// those of the source.
template <typename Counted>
Tally compare(const Source& source, const FormatResult& formatted, bool verbose, Counted counted) {
  Tally tally;
  if (!formatted.faults.empty()) {
    for (const Fault& fault : formatted.faults) {
      std::printf("    refused %s:%zu: %s\n", source.path.c_str(), fault.line, fault.message.c_str());
    }
  }
  const std::size_t bom = byteOrderMarkSize(source.bytes);
  std::string_view before = std::string_view(source.bytes).substr(bom);
  std::string_view after = std::string_view(formatted.text).substr(bom);
  for (std::size_t number = 0; !before.empty() && !after.empty(); ++number) {
    const std::string_view expected = takeLine(before, source.breaks).text;
    const std::string_view got = takeLine(after, source.breaks).text;
    if (!source.code[number] || !counted(number)) continue;
    ++tally.lines;
    if (leadingBlanks(expected) == leadingBlanks(got)) {
      ++tally.agreed;
    } else if (verbose) {
      std::printf("    %s:%zu: want %zu got %zu: %.*s\n", source.path.c_str(), number + 1,
                  leadingBlanks(expected).size(), leadingBlanks(got).size(),
                  static_cast<int>(std::min<std::size_t>(expected.size(), 90)), expected.data());
    }
  }
  return tally;
}

// How every seventh code line is spoilt: its blanks removed, or shifted.
std::string spoilt(std::size_t count, std::string_view blanks) {
  switch (count % 3) {
    case 0:
      return {};
    case 1:
      return std::string(blanks) + "  ";
    default:
      return std::string(blanks) + "    ";
  }
}

// The settings vbfmt reads for a source file from an .editorconfig that
// holds the section --infer prints for `sources`, read as vbfmt reads it.
Settings inferredSection(const std::vector<Source>& sources) {
  StyleTally tally;
  for (const Source& source : sources) tally.add(vbfmt::SourceText(source.bytes));
  const std::string lines = editorConfigLines(tally.inferred(Style{}));
  std::printf("inferred section:\n%s", lines.c_str());
  std::string folder = (std::filesystem::temp_directory_path() / "vbagree-XXXXXX").string();
  Settings settings;
  if (mkdtemp(folder.data()) == nullptr) {
    std::fprintf(stderr, "vbagree: cannot make a folder for the section: %s\n", std::strerror(errno));
    return settings;
  }
  std::ofstream(folder + "/.editorconfig") << "root = true\n" << kSourceFilesSection << "\n" << lines;
  EditorConfig editorConfig;
  const std::string failure = editorConfig.settingsFor(folder + "/Module.bas", settings);
  if (!failure.empty()) std::fprintf(stderr, "vbagree: the inferred section: %s\n", failure.c_str());
  std::filesystem::remove_all(folder);
  return settings;
}

// True if `formatted` has the lines of `source` with the same blanks before
// each line and the same line ends: it differs only in blanks at line ends
// or on blank lines.
bool differsOnlyInTrailingBlanks(const Source& source, std::string_view formatted) {
  std::string_view before = source.bytes;
  std::string_view after = formatted;
  const LineBreaks afterBreaks = lineBreaksOf(formatted);
  while (!before.empty() && !after.empty()) {
    const SourceLine old = takeLine(before, source.breaks);
    const SourceLine now = takeLine(after, afterBreaks);
    if (old.end != now.end || old.content != now.content) return false;
    if (!old.content.empty() && leadingBlanks(old.text) != leadingBlanks(now.text)) return false;
  }
  return before.empty() && after.empty();
}

// Files --check lists, and of them those listed for trailing blanks alone.
struct Listed {
  std::size_t files = 0;
  std::size_t blanksAlone = 0;
};

Listed checkListed(const std::vector<Source>& sources, const Settings& settings, bool verbose) {
  Listed listed;
  vbfmt::Outcome result;
  for (const Source& source : sources) {
    vbfmt::formatFile(vbfmt::SourceText(source.bytes), settings, false, result);
    if (result.text == source.bytes) continue;
    ++listed.files;
    const bool blanks = differsOnlyInTrailingBlanks(source, result.text);
    if (blanks) ++listed.blanksAlone;
    if (verbose) std::printf("    listed%s: %s\n", blanks ? " for blanks alone" : "", source.path.c_str());
  }
  return listed;
}

void print(const char* what, const Tally& tally) {
  std::printf("%-8s %7zu code lines %7zu as their authors wrote them: %6.2f %%\n", what, tally.lines, tally.agreed,
              tally.percent());
}

}  // namespace

int agreementMain(int argc, char** argv) {
  bool verbose = false;
  bool infer = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--infer") {
      infer = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  Options options;
  std::string error;
  if (!parseOptions(static_cast<int>(args.size()), args.data(), options, error) || options.paths.empty()) {
    std::fprintf(stderr, "vbagree: %s\nusage: vbagree [STYLE OPTIONS] [--infer] [--verbose] FILE|FOLDER...\n",
                 error.empty() ? "no files" : error.c_str());
    return 2;
  }
  Style style = styleOf(options.style);

  std::vector<Source> sources;
  std::vector<std::string> problems;
  std::vector<std::string> notes;  // links out of the folders, passed over
  for (const std::string& path : findSourceFiles(options.paths, {}, problems, notes)) sources.push_back(load(path));
  for (const std::string& problem : problems) std::fprintf(stderr, "vbagree: %s\n", problem.c_str());
  if (infer) {
    StyleTally tally;
    for (const Source& source : sources) tally.add(vbfmt::SourceText(source.bytes));
    style = tally.best(style);
    std::printf("inferred: indent %zu%s, case %s, procedure bodies %s, with %s, directives %s\n", style.indentWidth,
                style.useTabs ? " (tabs)" : "", style.indentCase ? "indented" : "flat",
                style.indentProcedureBody ? "indented" : "flat", style.indentWith ? "indented" : "flat",
                std::string(directiveStyleName(style.directives)).c_str());
  }

  Tally restore;
  Tally keep;
  Tally repair;
  std::size_t refused = 0;
  for (const Source& source : sources) {
    const std::string stripped = reindented(source, [](std::size_t, bool, std::string_view) { return std::string(); });
    const FormatResult restored = formatSource(vbfmt::SourceText(stripped), style, false);
    if (!restored.faults.empty()) ++refused;
    const Tally file = compare(source, restored, verbose, [](std::size_t) { return true; });
    if (file.percent() < 95.0) std::printf("    under 95 %%: %s %.1f %%\n", source.path.c_str(), file.percent());
    restore.add(file);

    const vbfmt::SourceText read(source.bytes);
    keep.add(
        compare(source, formatSource(read, fileStyle(read, style), false), false, [](std::size_t) { return true; }));

    std::size_t count = 0;
    std::vector<bool> spoiltLines(source.code.size());
    const std::string damaged = reindented(source, [&](std::size_t number, bool code, std::string_view blanks) {
      if (!code || count++ % 7 != 6) return std::string(blanks);
      spoiltLines[number] = true;
      return spoilt(count / 7, blanks);
    });
    const vbfmt::SourceText damagedRead(damaged);
    repair.add(compare(source, formatSource(damagedRead, fileStyle(damagedRead, style), false), false,
                       [&](std::size_t number) { return spoiltLines[number]; }));
  }
  Settings section = inferredSection(sources);
  const Listed listed = checkListed(sources, section, verbose);
  section.keepFileStyle = true;
  const Listed listedKeep = checkListed(sources, section, verbose);

  std::printf("%zu files, %zu refused\n", sources.size(), refused);
  print("restore", restore);
  print("keep", keep);
  print("repair", repair);
  std::printf("check    %zu files listed, %zu for blanks alone; with vbfmt_keep_file_style %zu, %zu\n", listed.files,
              listed.blanksAlone, listedKeep.files, listedKeep.blanksAlone);
  // For scripts: counts that add up over folders.
  std::printf("counts %zu %zu %zu %zu %zu %zu %zu %zu %zu %zu %zu %zu\n", sources.size(), refused, restore.lines,
              restore.agreed, keep.lines, keep.agreed, repair.lines, repair.agreed, listed.files, listed.blanksAlone,
              listedKeep.files, listedKeep.blanksAlone);
  return 0;
}

}  // namespace vbfmt

int main(int argc, char** argv) { return vbfmt::agreementMain(argc, argv); }
