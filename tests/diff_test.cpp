// unifiedDiff, the diff that vbfmt --diff prints: its hunks, their headers
// and the marks for line ends, case by case and set against what GNU
// diff -u prints for the same two texts.
#include "vbfmt/diff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

// The lines "1" to "n", each ending in `eol` (the last one only if
// `lastEnds`); the lines whose numbers are in `indented` stand two spaces
// in, as the formatter would move them.
std::string numbered(int n, const std::set<int>& indented = {}, std::string_view eol = "\n", bool lastEnds = true) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (indented.contains(i)) text += "  ";
    text += std::to_string(i);
    if (i < n || lastEnds) text += eol;
  }
  return text;
}

const std::string kHeader = "--- src/Module1.bas\t\n+++ src/Module1.bas\t\n";

std::string diff(std::string_view before, std::string_view after) {
  return unifiedDiff("src/Module1.bas", before, after);
}

TEST(UnifiedDiffTest, EqualTextsGiveNothing) {
  for (const std::string& text : {std::string(), numbered(1), numbered(30, {4, 5}), numbered(3, {}, "\r\n", false)}) {
    EXPECT_EQ(diff(text, text), "") << testing::PrintToString(text);
  }
}

// Texts of the same number of lines, as formatting leaves them.
struct Case {
  std::string name;
  std::string before;
  std::string after;
  std::string hunks;  // what follows the two header lines
};

const std::vector<Case>& sameLineCountCases() {
  static const std::vector<Case> cases = {
      {"one line of one", "1\n", "  1\n", "@@ -1 +1 @@\n-1\n+  1\n"},
      {"one line in the middle", numbered(20), numbered(20, {10}),
       "@@ -7,7 +7,7 @@\n 7\n 8\n 9\n-10\n+  10\n 11\n 12\n 13\n"},
      {"two lines in a row", numbered(20), numbered(20, {10, 11}),
       "@@ -7,8 +7,8 @@\n 7\n 8\n 9\n-10\n-11\n+  10\n+  11\n 12\n 13\n 14\n"},
      {"the first line", numbered(20), numbered(20, {1}), "@@ -1,4 +1,4 @@\n-1\n+  1\n 2\n 3\n 4\n"},
      {"the last line", numbered(20), numbered(20, {20}), "@@ -17,4 +17,4 @@\n 17\n 18\n 19\n-20\n+  20\n"},
      {"the first and the last line of a long file", numbered(20), numbered(20, {1, 20}),
       "@@ -1,4 +1,4 @@\n-1\n+  1\n 2\n 3\n 4\n@@ -17,4 +17,4 @@\n 17\n 18\n 19\n-20\n+  20\n"},
      {"the first and the last line of a short file", numbered(5), numbered(5, {1, 5}),
       "@@ -1,5 +1,5 @@\n-1\n+  1\n 2\n 3\n 4\n-5\n+  5\n"},
      {"six unchanged lines between: one hunk", numbered(30), numbered(30, {10, 17}),
       "@@ -7,14 +7,14 @@\n 7\n 8\n 9\n-10\n+  10\n 11\n 12\n 13\n 14\n 15\n 16\n-17\n+  17\n 18\n 19\n 20\n"},
      {"seven unchanged lines between: two hunks", numbered(30), numbered(30, {10, 18}),
       "@@ -7,7 +7,7 @@\n 7\n 8\n 9\n-10\n+  10\n 11\n 12\n 13\n"
       "@@ -15,7 +15,7 @@\n 15\n 16\n 17\n-18\n+  18\n 19\n 20\n 21\n"},
      {"CR LF lines keep their CR", numbered(5, {}, "\r\n"), numbered(5, {3}, "\r\n"),
       "@@ -1,5 +1,5 @@\n 1\r\n 2\r\n-3\r\n+  3\r\n 4\r\n 5\r\n"},
      {"a changed last line without a line end", numbered(3, {}, "\n", false), numbered(3, {3}, "\n", false),
       "@@ -1,3 +1,3 @@\n 1\n 2\n-3\n\\ No newline at end of file\n+  3\n\\ No newline at end of file\n"},
      {"an unchanged last line without a line end", numbered(5, {}, "\n", false), numbered(5, {3}, "\n", false),
       "@@ -1,5 +1,5 @@\n 1\n 2\n-3\n+  3\n 4\n 5\n\\ No newline at end of file\n"},
      {"a last line without a line end, out of the context", numbered(20, {}, "\n", false),
       numbered(20, {3}, "\n", false), "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+  3\n 4\n 5\n 6\n"},
  };
  return cases;
}

TEST(UnifiedDiffTest, SameLineCounts) {
  for (const Case& c : sameLineCountCases()) {
    EXPECT_EQ(diff(c.before, c.after), kHeader + c.hunks) << c.name;
  }
}

// Texts of different line counts give one hunk that replaces all of the
// first text.
TEST(UnifiedDiffTest, DifferentLineCounts) {
  const Case cases[] = {
      {"from nothing", "", "a\n", "@@ -0,0 +1 @@\n+a\n"},
      {"to nothing", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"a line more", "a\nb\n", "a\nb\nc\n", "@@ -1,2 +1,3 @@\n-a\n-b\n+a\n+b\n+c\n"},
      {"a line less, the last without a line end", "a\r\nb", "a\r\n",
       "@@ -1,2 +1 @@\n-a\r\n-b\n\\ No newline at end of file\n+a\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diff(c.before, c.after), kHeader + c.hunks) << c.name;
  }
}

// A tab ends each name, so that a name with blanks is read whole; a name
// that holds a tab, a line end, a quote or a backslash is quoted as git
// quotes it.
TEST(UnifiedDiffTest, HeaderNames) {
  const struct {
    std::string_view path;
    std::string_view name;
  } cases[] = {
      {"Module1.bas", "Module1.bas"},
      {"Standard EXE Version/Form 1.frm", "Standard EXE Version/Form 1.frm"},
      {"caf\xE9/\x83G.bas", "caf\xE9/\x83G.bas"},
      {"a\tb.bas", R"("a\tb.bas")"},
      {"line\nend.bas", R"("line\nend.bas")"},
      {"cr\r.bas", R"("cr\r.bas")"},
      {"say \"hi\".bas", R"("say \"hi\".bas")"},
      {"back\\slash.bas", R"("back\\slash.bas")"},
      {"bell\a\x01\x7F.bas", R"("bell\a\001\177.bas")"},
  };
  for (const auto& c : cases) {
    const std::string header = "--- " + std::string(c.name) + "\t\n+++ " + std::string(c.name) + "\t\n";
    EXPECT_EQ(unifiedDiff(c.path, "a\n", " a\n"), header + "@@ -1 +1 @@\n-a\n+ a\n") << c.path;
  }
}

// What a reader cannot see is noted after the hunk header's closing "@@".
const std::vector<Case>& notedCases() {
  static const std::vector<Case> cases = {
      {"trailing blanks", "a  \nb\n", "a\nb\n", "@@ -1,2 +1,2 @@ trailing blanks\n-a  \n+a\n b\n"},
      {"a blank line emptied", "a\n \t\nb\n", "a\n\nb\n", "@@ -1,3 +1,3 @@ trailing blanks\n a\n- \t\n+\n b\n"},
      {"trailing blanks and indentation", "a\n b \n", "a\n    b\n",
       "@@ -1,2 +1,2 @@ trailing blanks\n a\n- b \n+    b\n"},
      {"line ends", numbered(3, {}, "\r\n"), numbered(3, {2}, "\n"),
       "@@ -1,3 +1,3 @@ line ends CR LF \xE2\x86\x92 LF\n-1\r\n-2\r\n-3\r\n+1\n+  2\n+3\n"},
      {"line ends of both kinds", "1\r\n2\n3\n", "1\n2\r\n3\n",
       "@@ -1,3 +1,3 @@ line ends CR LF \xE2\x86\x92 LF, LF \xE2\x86\x92 CR LF\n-1\r\n-2\n+1\n+2\r\n 3\n"},
      {"both", "1 \n2\n", "1\r\n2\r\n",
       "@@ -1,2 +1,2 @@ trailing blanks, line ends LF \xE2\x86\x92 CR LF\n-1 \n-2\n+1\r\n+2\r\n"},
      {"only where they change", numbered(20, {}, "\r\n"), numbered(20, {}, "\r\n").replace(0, 3, "1\n"),
       "@@ -1,4 +1,4 @@ line ends CR LF \xE2\x86\x92 LF\n-1\r\n+1\n 2\r\n 3\r\n 4\r\n"},
      {"a line end added at the end shows as it is", "1\n2", "1\n2\n",
       "@@ -1,2 +1,2 @@\n 1\n-2\n\\ No newline at end of file\n+2\n"},
  };
  return cases;
}

TEST(UnifiedDiffTest, NotesWhatCannotBeSeen) {
  for (const Case& c : notedCases()) {
    EXPECT_EQ(diff(c.before, c.after), kHeader + c.hunks) << c.name;
  }
}

// A file of lone CRs is one line to diff; its note reads its lines as the
// formatter does.
TEST(UnifiedDiffTest, NotesLoneCrLineEnds) {
  EXPECT_EQ(diff("1\r2\r", "1\n2\n"),
            kHeader + "@@ -1 +1,2 @@ line ends CR \xE2\x86\x92 LF\n-1\r2\r\n\\ No newline at end of file\n+1\n+2\n");
  EXPECT_EQ(diff("1\r 2 \r", "1\r2\r"),
            kHeader +
                "@@ -1 +1 @@ trailing blanks\n-1\r 2 \r\n\\ No newline at end of file\n+1\r2\r\n"
                "\\ No newline at end of file\n");
}

// ---- Against diff -u -----------------------------------------------------------

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs diff -u on files in a scratch folder, removed with the fixture.
class DiffCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v diff > /dev/null 2>&1") != 0) GTEST_SKIP() << "diff is not installed";
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("vbfmt-diff-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Sets what vbfmt prints for each case against what diff -u prints for
  // the same texts, with the same path as both labels: a label stands for
  // the name and the time stamp after its tab, of which vbfmt writes only
  // the tab. With `withoutNotes`, a hunk header's note is left out. One
  // shell runs diff for all the cases.
  void expectSameAsDiff(const std::vector<Case>& cases, bool withoutNotes = false) {
    const std::string path = "src/Module1.bas";
    const std::string label = "'" + path + "\t'";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      writeBytes(dir_ / ("before" + std::to_string(i)), cases[i].before);
      writeBytes(dir_ / ("after" + std::to_string(i)), cases[i].after);
    }
    const std::string command = "cd '" + dir_.string() + "' && i=0 && while [ $i -lt " + std::to_string(cases.size()) +
                                " ]; do diff -u --label " + label + " --label " + label +
                                " before$i after$i > out$i; [ $? -le 1 ] || exit 1; i=$((i + 1)); done";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      std::string ours = unifiedDiff(path, cases[i].before, cases[i].after);
      if (withoutNotes) {
        ours = std::regex_replace(ours, std::regex("^(@@ [^@]* @@) [^\n]*", std::regex::multiline), "$1");
      }
      EXPECT_EQ(ours, readBytes(dir_ / ("out" + std::to_string(i)))) << cases[i].name;
    }
  }

  fs::path dir_;
};

TEST_F(DiffCommandTest, TheCasesAgreeWithDiff) { expectSameAsDiff(sameLineCountCases()); }

// Noted hunks are diff's, with the note after the header's "@@".
TEST_F(DiffCommandTest, NotedCasesAgreeWithDiffButForTheNote) {
  std::vector<Case> cases = notedCases();
  for (Case& c : cases) c.name += ", the note left out";
  expectSameAsDiff(cases, true);
}

// Random texts of distinct lines, some of them moved in: then diff's
// longest common subsequence pairs line i with line i, as vbfmt does.
TEST_F(DiffCommandTest, RandomTextsAgreeWithDiff) {
  std::mt19937 random(20261216);
  std::vector<Case> cases;
  for (int round = 0; round < 200; ++round) {
    const auto count = static_cast<int>(1 + random() % 60);
    const auto percent = static_cast<int>(random() % 30);
    Case c{"round " + std::to_string(round), "", "", ""};
    for (int i = 1; i <= count; ++i) {
      const std::string line = "line " + std::to_string(i);
      const std::string eol = i == count && random() % 3 == 0 ? "" : random() % 4 == 0 ? "\r\n" : "\n";
      c.before += line + eol;
      if (static_cast<int>(random() % 100) < percent) c.after += '\t';
      c.after += line;
      c.after += eol;
    }
    cases.push_back(std::move(c));
  }
  expectSameAsDiff(cases);
}

}  // namespace

}  // namespace vbfmt
