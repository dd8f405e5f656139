// Agreement with the authors of real code: strips the indentation from every
// line of each file, formats it, and counts the code lines that get back
// exactly the leading blanks their authors gave them. Code lines are the
// first lines of statements and comments: not blank, not in the designer
// header, not the later lines of a continued statement.
//
// Usage: vbagree [STYLE OPTIONS] [--verbose] FILE|FOLDER...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "indent.h"
#include "options.h"
#include "scan.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

struct Tally {
  std::size_t lines = 0;
  std::size_t restored = 0;
};

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isSourceFile(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = toLower(c);
  for (const char* known : {".bas", ".cls", ".frm", ".ctl", ".dsr", ".dob", ".pag"}) {
    if (extension == known) return true;
  }
  return false;
}

std::vector<fs::path> sourceFiles(const std::vector<std::string>& operands) {
  std::vector<fs::path> files;
  for (const std::string& operand : operands) {
    if (fs::is_directory(operand)) {
      for (const auto& entry : fs::recursive_directory_iterator(operand)) {
        if (entry.is_regular_file() && isSourceFile(entry.path())) files.push_back(entry.path());
      }
    } else {
      files.emplace_back(operand);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The lines of `text` after the header: for each, whether it is a code line.
std::vector<bool> codeLines(std::string_view text, std::size_t headerLines) {
  std::vector<bool> scored;
  std::string_view rest = text;
  LogicalLine logical;
  bool continued = false;
  for (std::size_t number = 0; !rest.empty(); ++number) {
    const std::string_view line = takeLine(rest).text;
    std::string_view content = line.substr(countLeadingBlanks(line));
    content = withoutTrailingBlanks(content);
    if (number < headerLines || content.empty()) {
      scored.push_back(false);
      continued = false;
      continue;
    }
    scored.push_back(!continued);
    continued = continued ? logical.extend(content) : logical.start(content);
  }
  return scored;
}

std::string withoutIndentation(std::string_view text, std::size_t headerLines) {
  std::string stripped;
  std::string_view rest = text;
  for (std::size_t number = 0; !rest.empty(); ++number) {
    const SourceLine line = takeLine(rest);
    stripped.append(number < headerLines ? line.text : line.text.substr(countLeadingBlanks(line.text)));
    stripped.append(line.end);
  }
  return stripped;
}

std::string_view leadingBlanks(std::string_view line) { return line.substr(0, countLeadingBlanks(line)); }

Tally score(const fs::path& path, const Style& style, bool verbose, std::size_t& refused) {
  const std::string source = readBytes(path);
  const std::size_t bom = byteOrderMarkSize(source);
  const std::string_view text = std::string_view(source).substr(bom);
  const DesignerHeader header = findDesignerHeader(text);
  const std::vector<bool> scored = codeLines(text, header.lines);
  const FormatResult result = formatSource(withoutIndentation(text, header.lines), style, false);
  if (!result.faults.empty()) {
    ++refused;
    for (const Fault& fault : result.faults) {
      std::printf("    refused %s:%zu: %s\n", path.c_str(), fault.line, fault.message.c_str());
    }
  }
  Tally tally;
  std::string_view before = text;
  std::string_view after = std::string_view(result.text).substr(bom);
  for (std::size_t number = 0; !before.empty() && !after.empty(); ++number) {
    const std::string_view expected = takeLine(before).text;
    const std::string_view got = takeLine(after).text;
    if (!scored[number]) continue;
    ++tally.lines;
    if (leadingBlanks(expected) == leadingBlanks(got)) {
      ++tally.restored;
    } else if (verbose) {
      std::printf("    %s:%zu: want %zu got %zu: %.*s\n", path.c_str(), number + 1, leadingBlanks(expected).size(),
                  leadingBlanks(got).size(), static_cast<int>(std::min<std::size_t>(expected.size(), 90)),
                  expected.data());
    }
  }
  return tally;
}

double percent(const Tally& tally) {
  return tally.lines == 0 ? 100.0 : 100.0 * static_cast<double>(tally.restored) / static_cast<double>(tally.lines);
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--verbose") {
      verbose = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  Options options;
  std::string error;
  if (!parseOptions(static_cast<int>(args.size()), args.data(), options, error) || options.paths.empty()) {
    std::fprintf(stderr, "vbagree: %s\nusage: vbagree [STYLE OPTIONS] [--verbose] FILE|FOLDER...\n",
                 error.empty() ? "no files" : error.c_str());
    return 2;
  }
  Tally total;
  std::size_t refused = 0;
  std::size_t files = 0;
  Style style;
  bool keepFileStyle = false;
  applyStyleOptions(options.style, style, keepFileStyle);
  for (const fs::path& path : sourceFiles(options.paths)) {
    const Tally tally = score(path, style, verbose, refused);
    ++files;
    total.lines += tally.lines;
    total.restored += tally.restored;
    if (percent(tally) < 95.0) std::printf("    under 95%%: %s %.1f%%\n", path.c_str(), percent(tally));
  }
  std::printf("%zu files, %zu code lines, %zu restored: %.2f%%, %zu refused\n", files, total.lines, total.restored,
              percent(total), refused);
  return 0;
}
