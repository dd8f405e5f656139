// Fuzz target: restoreCase on arbitrary pairs of texts, the input cut in
// two at its first NUL byte (a committed version, then the working one).
// Checks that the result has the working text's size, differs from it only
// as the independent check allows (letters of code, to committed letters),
// and that giving the case back again changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "history/casing.h"

namespace vbfmt {

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "restoreCase: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const history::GitLibrary library;  // set up once, not for each input
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view committed = input.substr(0, cut);
  const std::string_view working = cut == std::string_view::npos ? committed : input.substr(cut + 1);
  const history::TextLines committedLines(committed);
  const history::TextLines workingLines(working);
  std::size_t lines = 0;
  const std::string restored = history::restoreCase(workingLines, committedLines, lines);
  check(restored.size() == working.size(), "the size changed");
  check((restored == working) == (lines == 0), "lines counted wrong");
  check(history::differsOnlyInCaseFrom(workingLines, restored, committedLines), "more than committed case changed");
  std::size_t again = 0;
  check(history::restoreCase(history::TextLines(restored), committedLines, again) == restored,
        "giving the case back again changed more");
  return 0;
}

}  // namespace vbfmt
