// The names and bytes vbfmt gives meaning to, case by case: source file
// names, the paths operands give, and the names and contents of its
// temporary files.
#include "file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace vbfmt {

namespace {

TEST(FileNamesTest, LastPart) {
  struct Case {
    std::string_view path;
    std::string_view last;
  };
  const Case cases[] = {
      {"a.bas", "a.bas"},
      {"dir/a.bas", "a.bas"},
      {"/abs/dir/", ""},
      {"", ""},
      {"dir\\a.bas", kWindows ? "a.bas" : "dir\\a.bas"},
  };
  for (const Case& c : cases) EXPECT_EQ(lastPart(c.path), c.last) << c.path;
}

TEST(FileNamesTest, SourceFilesByExtensionInAnyCase) {
  struct Case {
    std::string_view path;
    bool source;
  };
  const Case cases[] = {
      {"a.bas", true},     {"A.BAS", true},           {"a.Cls", true},
      {"Form1.frm", true}, {"u.ctl", true},           {"d.DSR", true},
      {"p.dob", true},     {"p.pAg", true},           {"dir/sub/a.bas", true},
      {"a.b.c.bas", true}, {".hidden.bas", true},  // a hidden file is a file; only hidden folders are passed over
      {".bas", false},                             // a hidden name, with no extension
      {"bas", false},      {"a.basx", false},         {"a.ba", false},
      {"a.bas.", false},   {"a.bas.txt", false},      {"a.vbp", false},
      {"a.frx", false},    {"dir.bas/readme", false}, {".a.bas.vbfmt-Ab12yZ", false},  // a temporary file of vbfmt's
      {"", false},         {"dir/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSourceFileName(c.path), c.source) << c.path;
}

TEST(FileNamesTest, OfficeDocumentsByExtensionInAnyCase) {
  struct Case {
    std::string_view path;
    bool document;
  };
  const Case cases[] = {
      {"Book1.xlsm", true},     {"BOOK1.XLSM", true}, {"a.xlam", true},      {"a.xlsb", true},
      {"a.xls", true},          {"a.xla", true},      {"Report.docm", true}, {"a.dotm", true},
      {"a.doc", true},          {"a.dot", true},      {"Deck.pptm", true},   {"a.ppt", true},
      {"dir/sub/a.xlsx", true}, {"a.bas", false},     {"a.xlsm.bak", false}, {".xlsm", false},
      {"xlsm", false},          {"a.xl", false},      {"dir.xlsm/a", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOfficeDocumentName(c.path), c.document) << c.path;
}

// Operands in their order; a folder's files as the walk finds them, in
// byte order; excluded operands left out, but never "-".
TEST(FileNamesTest, PathsOfOperands) {
  const ScratchFolder scratch("vbfmt-names");
  const std::string folder = scratch.path().string();
  const auto walk = [](const std::string& from, std::vector<std::string>& found) {
    for (const char* name : {"z.bas", "B.bas", "a.cls"}) found.push_back(from + "/" + name);
  };
  struct Case {
    std::vector<std::string> operands;
    std::vector<std::string> excludes;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{"-", "x.txt", "-"}, {}, {"-", "x.txt", "-"}},
      {{"b.bas", folder, "a.bas"}, {}, {"b.bas", folder + "/B.bas", folder + "/a.cls", folder + "/z.bas", "a.bas"}},
      {{"keep.bas", "skip.bas", "-"}, {"skip*", "-"}, {"keep.bas", "-"}},
      {{folder}, {folder}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.operands));
    EXPECT_EQ(pathsOfOperands(c.operands, c.excludes, walk), c.paths);
  }
}

TEST(FileNamesTest, TemporaryFor) {
  struct Case {
    std::string_view name;
    std::string_view target;
  };
  const Case cases[] = {
      {".a.bas.vbfmt-Ab12yZ", "a.bas"},
      {".x.vbfmt-000000", "x"},
      {"..a.vbfmt-abcdef", ".a"},
      {".a.bas.vbfmt-Ab12y", ""},    // five random characters
      {".a.bas.vbfmt-Ab12yZZ", ""},  // seven
      {".a.bas.vbfmt-Ab-2yZ", ""},
      {".a.bas.vbfmt-Ab12y.", ""},
      {"a.bas.vbfmt-Ab12yZ", ""},  // not hidden
      {".a.bas.VBFMT-Ab12yZ", ""},
      {".a.bas-vbfmt-Ab12yZ", ""},
      {".vbfmt-Ab12yZ", ""},  // a name of nothing
      {"", ""},
      {".a.bas", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(temporaryFor(c.name), c.target) << c.name;
}

// What a run may have written of a file, at any moment and in any style,
// is the start of the file but for blanks and line ends; anything else
// is not, and is never taken for a stale temporary file.
TEST(FileNamesTest, IsFormattedStartOf) {
  struct Case {
    std::string_view temporary;
    std::string_view source;
    bool start;
  };
  const Case cases[] = {
      {"", "", true},
      {"", "Sub A()\n", true},
      {"Sub A()\n", "Sub A()\n", true},
      {"Sub A()\n    x = 1\nEnd Sub\n", "Sub A()\nx = 1\nEnd Sub\n", true},  // indented
      {"Sub A()\nx = 1\n", "Sub A()\n\t\tx = 1   \nEnd Sub\n", true},        // blanks gone
      {"Sub A()\r\nx = 1\r\n", "Sub A()\nx = 1\n", true},                    // line ends changed
      {"Sub A()\nx = 1\n", "Sub A()\r\nx = 1\r\n", true},
      {"Sub A()\nx = 1\n", "Sub A()\rx = 1\r", true},  // lone CRs
      {"Sub A()\rx", "Sub A()\nx = 1\n", true},
      {"Sub A()\nx = 1\n", "Sub A()\nx = 1", true},      // a final line end added
      {"Sub A()\n    x =", "Sub A()\nx = 1\n", true},    // cut inside a line
      {"Sub A()\r", "Sub A()\r\nx = 1\r\n", true},       // cut inside a line end
      {"Sub A()\n    ", "Sub A()\n  x\n", true},         // cut inside the blanks
      {"x = 1   ", "x = 1   \n", true},                  // cut after blanks kept
      {"Sub A()\nx  = 1\n", "Sub A()\nx = 1\n", false},  // blanks inside a line
      {"Sub B()\n", "Sub A()\n", false},
      {"Sub A()\nx = 2", "Sub A()\nx = 1\n", false},
      {"Sub A()\n", "", false},
      {"Sub A()\nx = 1\nEnd Sub\n", "Sub A()\nx = 1\n", false},  // longer than the file
      {"Sub A()\n\n", "Sub A()\n", false},
      {"Sub A()\n", "Sub A()", true},
      {"Sub A()", "Sub A()x\n", true},
      {"x = 1\n", "x = 1 ' note\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isFormattedStartOf(c.temporary, c.source), c.start)
        << testing::PrintToString(std::string(c.temporary)) << " of " << testing::PrintToString(std::string(c.source));
  }
}

}  // namespace

}  // namespace vbfmt
