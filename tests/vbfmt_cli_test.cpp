// The built vbfmt on whole code bases in scratch folders: which files a
// tree gives and in what order, --check, -i and --diff over them, --exclude,
// .editorconfig settings, --infer, --keep-file-style, standard input under
// --stdin-filename, the exit status of runs with several outcomes, -v, and
// output that does not depend on the number of jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator.h"
#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A file's bytes and time stamp: enough to tell that nothing touched it.
struct FileState {
  std::string bytes;
  long long modifiedNs;
  bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& state, std::ostream* out) {
  *out << testing::PrintToString(state.bytes) << " modified at " << state.modifiedNs;
}

// ---- Modules ---------------------------------------------------------------------

// Modules written with no indentation at all, with every kind of block the
// style settings act on, inside procedures.
const char* const kOrders =
    "Attribute VB_Name = \"Orders\"\n"
    "Option Explicit\n"
    "\n"
    "Private Type OrderLine\n"
    "Id As Long\n"
    "Qty As Long\n"
    "End Type\n"
    "\n"
    "Public Enum State\n"
    "stNew = 0\n"
    "stDone = 1\n"
    "End Enum\n"
    "\n"
    "Public Function Total(ByVal lines As Collection) As Currency\n"
    "Dim item As Variant\n"
    "For Each item In lines\n"
    "Select Case item.Kind\n"
    "Case 1\n"
    "Total = Total + item.Price\n"
    "Case 2, 3\n"
    "With item\n"
    "Total = Total + .Price * .Qty\n"
    "If .Qty > 10 Then\n"
    "Total = Total - 1\n"
    "Else\n"
    "Total = Total + 0\n"
    "End If\n"
    "End With\n"
    "Case Else\n"
    "#If DEBUG_MODE Then\n"
    "Debug.Print \"odd kind\"\n"
    "#Else\n"
    "LogError \"odd kind\"\n"
    "#End If\n"
    "End Select\n"
    "Next item\n"
    "End Function\n"
    "\n"
    "Private Sub Report()\n"
    "Dim i As Long\n"
    "Do While i < 10\n"
    "With Printer\n"
    ".Print i\n"
    "End With\n"
    "i = i + 1\n"
    "Loop\n"
    "End Sub\n";

const char* const kShape =
    "VERSION 1.0 CLASS\r\n"
    "BEGIN\r\n"
    "  MultiUse = -1  'True\r\n"
    "END\r\n"
    "Attribute VB_Name = \"Shape\"\r\n"
    "Private mWidth As Long\r\n"
    "\r\n"
    "Public Property Get Width() As Long\r\n"
    "Width = mWidth\r\n"
    "End Property\r\n"
    "\r\n"
    "Public Property Let Width(ByVal value As Long)\r\n"
    "#If STRICT Then\r\n"
    "If value < 0 Then Err.Raise 5\r\n"
    "#End If\r\n"
    "Select Case value\r\n"
    "Case Is > 100\r\n"
    "mWidth = 100\r\n"
    "Case Else\r\n"
    "mWidth = value\r\n"
    "End Select\r\n"
    "End Property\r\n";

// A module whose blocks do not balance, and the message vbfmt gives for it.
const char* const kBroken = "Sub Broken()\n        x = 1\nEnd Sub\nNext\n";
const char* const kBrokenFault = ":4: 'Next' closes no block";

// ---- The scratch folder ------------------------------------------------------------

// A fresh folder under the system's temporary folder, removed with the
// fixture: vbfmt runs in its `work` folder, and files the tests make for
// themselves go to `io`. A .editorconfig with root = true keeps any above
// the scratch folder from being read.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(io_);
    writeBytes(base_ / ".editorconfig", "root = true\n");
  }

  // Writes a file under the work folder, creating the folders it lies in.
  void write(const std::string& path, std::string_view bytes) {
    fs::create_directories((work_ / utf8Path(path)).parent_path());
    writeBytes(work_ / utf8Path(path), bytes);
  }
  std::string read(const std::string& path) const { return readBytes(work_ / utf8Path(path)); }

  // Runs vbfmt in the work folder with `args`, its standard input read from
  // `input` when one is given and /dev/null otherwise.
  Outcome run(const std::vector<std::string>& args, const std::optional<std::string>& input = {}) {
    return runProgram({.binary = VBFMT_BINARY, .args = args, .folder = work_, .input = input});
  }

  // Every regular file under the work folder, by its path from there.
  std::map<std::string, FileState> snapshot() const {
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      if (!entry.is_regular_file()) continue;
      const auto modified = fs::last_write_time(entry.path()).time_since_epoch();
      files[fs::relative(entry.path(), work_).generic_string()] = {
          readBytes(entry.path()), std::chrono::duration_cast<std::chrono::nanoseconds>(modified).count()};
    }
    return files;
  }

  // Dates every file under the work folder back 25 years, so that a file
  // rewritten within the same clock tick still shows.
  void backdate() const {
    const fs::file_time_type then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25);
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), then);
    }
  }

  // Formats the modules `names` (of kOrders, kShape) in the folder
  // `folder` with `options`, to make a tree written in a known style.
  void writeInStyle(const std::string& folder, const std::vector<std::string>& names,
                    const std::vector<std::string>& options) {
    for (const std::string& name : names)
      write((fs::path(folder) / name).string(), name.ends_with(".cls") ? kShape : kOrders);
    std::vector<std::string> args = {"-i", "--no-editorconfig"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(folder);
    const Outcome formatted = run(args);
    ASSERT_EQ(formatted.status, 0) << formatted.err;
  }

  ScratchFolder scratch_{"vbfmt-cli-test"};
  fs::path base_ = scratch_.path();
  fs::path work_ = base_ / "work";
  fs::path io_ = base_ / "io";
};

// ---- A tree with files to change, files to leave, and files to skip ------------------

struct TreeFile {
  const char* path;
  const char* source;
  const char* formatted;  // the same as `source` when nothing changes
};

const TreeFile kTree[] = {
    {"src/A.BAS", "Attribute VB_Name = \"A\"\r\nSub Main()\r\nx = 1\r\nEnd Sub\r\n",
     "Attribute VB_Name = \"A\"\r\nSub Main()\r\n    x = 1\r\nEnd Sub\r\n"},
    {"src/b.Cls",
     "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nSub Go()\r\n    Debug.Print 1\r\nEnd Sub\r\n",
     "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nSub Go()\r\n    Debug.Print 1\r\nEnd Sub\r\n"},
    {"src/z.bas", "Sub Z()\n  With o\n  .a = 1  \n  End With\nEnd Sub",
     "Sub Z()\n    With o\n        .a = 1\n    End With\nEnd Sub"},
    {"src/Forms/Main.frm",
     "VERSION 5.00\nBegin VB.Form Main\n   Caption = \"Main\"\nEnd\nPrivate Sub Form_Load()\nIf x Then\ny\nEnd If\n"
     "End Sub\n",
     "VERSION 5.00\nBegin VB.Form Main\n   Caption = \"Main\"\nEnd\nPrivate Sub Form_Load()\n    If x Then\n        y\n"
     "    End If\nEnd Sub\n"},
    {"lib/c.ctl", "Sub C()\n\tFor i = 1 To 2\n\tNext\nEnd Sub\n", "Sub C()\n    For i = 1 To 2\n    Next\nEnd Sub\n"},
    {"lib/d.Dsr", "Sub D()\n    d = 1\nEnd Sub\n", "Sub D()\n    d = 1\nEnd Sub\n"},
    // Not Visual Basic source by name, or in hidden folders: never handled.
    {"src/Forms/Readme.txt", "Sub R()\nr = 1\nEnd Sub\n", "Sub R()\nr = 1\nEnd Sub\n"},
    {"notes.txt", "Sub N()\nn = 1\nEnd Sub\n", "Sub N()\nn = 1\nEnd Sub\n"},
    {".git/objects/e.bas", "Sub E()\ne = 1\nEnd Sub\n", "Sub E()\ne = 1\nEnd Sub\n"},
    {"src/.hidden/f.cls", "Sub F()\nf = 1\nEnd Sub\n", "Sub F()\nf = 1\nEnd Sub\n"},
};

// The files of kTree that change, in sorted order, as a tree given as "."
// names them. A walk that lists a folder's files before its subfolders
// would put src/z.bas before src/Forms/Main.frm.
const char* const kChangedInTree = "./lib/c.ctl\n./src/A.BAS\n./src/Forms/Main.frm\n./src/z.bas\n";

class TreeTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    for (const TreeFile& file : kTree) write(file.path, file.source);
  }

  // Expects every file of kTree formatted, or as it was.
  void expectTree(bool formatted) const {
    for (const TreeFile& file : kTree)
      EXPECT_EQ(read(file.path), formatted ? file.formatted : file.source) << file.path;
  }
};

TEST_F(TreeTest, CheckListsTheFilesThatWouldChange) {
  const Outcome check = run({"--check", "."});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, kChangedInTree);
  EXPECT_EQ(check.err, "");
  expectTree(false);

  // Folders as given: each folder's files in sorted order, the operands in
  // their own order.
  const Outcome operands = run({"--check", "src/", "lib"});
  EXPECT_EQ(operands.status, 1);
  EXPECT_EQ(operands.out, "src/A.BAS\nsrc/Forms/Main.frm\nsrc/z.bas\nlib/c.ctl\n");
  EXPECT_EQ(operands.err, "");

  // A file named on the command line is read whatever its name.
  const Outcome named = run({"--check", "src/Forms/Readme.txt"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, "src/Forms/Readme.txt\n");
}

TEST_F(TreeTest, InPlaceRewritesExactlyTheFilesThatChange) {
  backdate();
  const std::map<std::string, FileState> before = snapshot();
  const Outcome inPlace = run({"-i", "."});
  EXPECT_EQ(inPlace.status, 0);
  EXPECT_EQ(inPlace.out, "");
  EXPECT_EQ(inPlace.err, "");
  expectTree(true);
  const std::map<std::string, FileState> after = snapshot();
  ASSERT_EQ(after.size(), before.size());
  for (const TreeFile& file : kTree) {
    if (std::string_view(file.source) == file.formatted) {
      EXPECT_EQ(after.at(file.path), before.at(file.path)) << file.path;
    }
  }

  // Formatted now: nothing to check, nothing to rewrite.
  const Outcome check = run({"--check", "."});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "");
  const Outcome again = run({"-i", "."});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(snapshot(), after);
}

TEST_F(TreeTest, DiffNamesThePathsAsGiven) {
  const Outcome diff = run({"--diff", "src", "./lib/"});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.err, "");
  std::vector<std::string> headers;
  for (const std::string& line : linesOf(diff.out)) {
    if (line.starts_with("--- ") || line.starts_with("+++ ")) headers.push_back(line);
  }
  EXPECT_EQ(joinLines(headers),
            "--- src/A.BAS\t\n+++ src/A.BAS\t\n--- src/Forms/Main.frm\t\n+++ src/Forms/Main.frm\t\n"
            "--- src/z.bas\t\n+++ src/z.bas\t\n--- ./lib/c.ctl\t\n+++ ./lib/c.ctl\t\n");
  // One hunk, whole, for a file.
  EXPECT_NE(
      diff.out.find("--- ./lib/c.ctl\t\n+++ ./lib/c.ctl\t\n@@ -1,4 +1,4 @@\n Sub C()\n-\tFor i = 1 To 2\n-\tNext\n"
                    "+    For i = 1 To 2\n+    Next\n End Sub\n"),
      std::string::npos)
      << diff.out;
  expectTree(false);
}

TEST_F(TreeTest, DiffAppliedWithPatchGivesTheFormattedFiles) {
  if (!haveCommand("patch")) GTEST_SKIP() << "patch is not installed";
  const Outcome diff = run({"--diff", "."});
  ASSERT_EQ(diff.status, 1) << diff.err;
  writeBytes(io_ / "change.diff", diff.out);
  const std::string command =
      "cd '" + work_.string() + "' && patch -p0 --batch --silent < '" + (io_ / "change.diff").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << diff.out;
  expectTree(true);
}

// Paths with blanks, a tab or a line end, as a diff names them: patch
// -p0 and git apply -p0 find every file and apply every change.
TEST_F(CliTest, DiffAppliesToPathsWithBlanksAndTabs) {
  const std::string source = "Sub A()\r\nx = 1\r\nEnd Sub\r\n";
  const std::string formatted = "Sub A()\r\n    x = 1\r\nEnd Sub\r\n";
  const std::vector<std::string> paths = {"Standard EXE Version/Form 1.frm", "Standard EXE Version/Module1.bas",
                                          "tab\tin name.bas", "line\nend.bas", "quote \" and back\\slash.cls"};
  const struct {
    std::string tool;
    std::string command;  // run in the work folder, reading the diff on standard input
  } tools[] = {
      {"patch", "patch -p0 --batch --silent"},
      {"git", "git apply -p0"},
  };
  for (const auto& tool : tools) {
    if (!haveCommand(tool.tool)) {
      std::cout << tool.tool << " is not installed: not tried\n";
      continue;
    }
    fs::remove_all(work_);
    for (const std::string& path : paths) write(path, source);
    // Named one by one: git apply takes no path with a "./" in it.
    std::vector<std::string> args = {"--diff"};
    args.insert(args.end(), paths.begin(), paths.end());
    const Outcome diff = run(args);
    ASSERT_EQ(diff.status, 1) << diff.err;
    writeBytes(io_ / "change.diff", diff.out);
    const std::string command =
        "cd '" + work_.string() + "' && " + tool.command + " < '" + (io_ / "change.diff").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << tool.tool << "\n" << diff.out;
    for (const std::string& path : paths) EXPECT_EQ(read(path), formatted) << tool.tool << ": " << path;
  }
}

TEST_F(TreeTest, ExcludeLeavesOutFilesAndFolders) {
  const struct {
    std::vector<std::string> args;
    std::string listed;
  } cases[] = {
      // A folder's name prunes the folder; a name that matches none of its
      // files shows that it is not the files that are left out one by one.
      {{"--exclude", "Forms", "."}, "./lib/c.ctl\n./src/A.BAS\n./src/z.bas\n"},
      {{"--exclude", "src", "."}, "./lib/c.ctl\n"},
      {{"--exclude", "*.ctl", "."}, "./src/A.BAS\n./src/Forms/Main.frm\n./src/z.bas\n"},
      {{"--exclude", "./src/z.bas", "."}, "./lib/c.ctl\n./src/A.BAS\n./src/Forms/Main.frm\n"},
      // * matches across slashes in a whole path.
      {{"--exclude", "./*/Main.frm", "."}, "./lib/c.ctl\n./src/A.BAS\n./src/z.bas\n"},
      {{"--exclude=Forms", "--exclude", "*.ctl", "."}, "./src/A.BAS\n./src/z.bas\n"},
      // Files named on the command line too.
      {{"--exclude", "z.bas", "src/z.bas", "lib/c.ctl"}, "lib/c.ctl\n"},
      // Letter case counts in a glob, as in a path; on Windows, as in its
      // paths, it does not.
      {{"--exclude", "*.bas", "."},
       kWindows ? "./lib/c.ctl\n./src/Forms/Main.frm\n" : "./lib/c.ctl\n./src/A.BAS\n./src/Forms/Main.frm\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome check = run(args);
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(check.status, 1) << name;
    EXPECT_EQ(check.out, c.listed) << name;
    EXPECT_EQ(check.err, "") << name;
  }
}

// A folder named on the command line is left out like one found in a
// walk, as files named on the command line are.
TEST_F(TreeTest, ExcludeLeavesOutFoldersNamedOnTheCommandLine) {
  const Outcome check = run({"--check", "--exclude", "src", "src", "lib"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "lib/c.ctl\n");
  EXPECT_EQ(check.err, "");
}

// Operands that overlap reach the same file twice; it is formatted, and
// once. The file is large, so that two threads would read it before either
// has replaced it.
TEST_F(CliTest, InPlaceFormatsAFileReachedTwice) {
  const std::string source = generateModules(3000000, 7, false, true);
  write("tree/sub/m.bas", source);
  const Outcome formatted = run({"--no-editorconfig", "tree/sub/m.bas"});
  ASSERT_EQ(formatted.status, 0) << formatted.err;
  ASSERT_NE(formatted.out, source);
  for (const std::vector<std::string>& operands :
       {std::vector<std::string>{"tree", "tree/sub"}, std::vector<std::string>{"tree/sub/m.bas", "tree/sub/m.bas"}}) {
    write("tree/sub/m.bas", source);
    std::vector<std::string> args = {"-i", "-j", "2"};
    args.insert(args.end(), operands.begin(), operands.end());
    const Outcome outcome = run(args);
    const std::string name = testing::PrintToString(operands);
    EXPECT_EQ(outcome.status, 0) << name;
    EXPECT_EQ(outcome.err, "") << name;
    EXPECT_TRUE(read("tree/sub/m.bas") == formatted.out) << name;
  }
}

// Two hard links to one file: -i formats neither name, saying so for each,
// and keeps the link; --check lists both, so -i and --check agree.
TEST_F(CliTest, HardLinksAreNamedAndLeftAlone) {
  const std::string source = "Sub A()\nx = 1\nEnd Sub\n";
  write("tree/h1.bas", source);
  fs::create_hard_link(work_ / "tree/h1.bas", work_ / "tree/h2.bas");
  write("tree/other.bas", source);
  const std::string refused = ": one of 2 hard links to one file; left unchanged, as replacing it would part them\n";
  const Outcome inPlace = run({"-i", "tree", "tree/h2.bas"});
  EXPECT_EQ(inPlace.status, 2);
  EXPECT_EQ(inPlace.err, "vbfmt: tree/h1.bas" + refused + "vbfmt: tree/h2.bas" + refused);
  EXPECT_EQ(read("tree/h1.bas"), source);
  EXPECT_EQ(read("tree/other.bas"), "Sub A()\n    x = 1\nEnd Sub\n");
  EXPECT_TRUE(fs::equivalent(work_ / "tree/h1.bas", work_ / "tree/h2.bas"));
  const Outcome check = run({"--check", "tree"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "tree/h1.bas\ntree/h2.bas\n");
}

// A file in UTF-16 or UTF-32, with a byte order mark or without, is
// refused by every action, with status 2, and left as it was; printed, it
// comes back unchanged.
TEST_F(CliTest, WideTextIsRefusedByEveryAction) {
  std::string utf16;
  for (const char c : std::string_view("Sub A()\r\nx = 1\r\nEnd Sub\r\n")) utf16 += std::string{c, '\0'};
  std::string utf32be;
  for (const char c : std::string_view("Sub A()\r\nEnd Sub\r\n")) utf32be += std::string{'\0', '\0', '\0', c};
  const std::string byMark = " text, by its byte order mark; vbfmt formats only 8-bit text and UTF-8\n";
  const std::string byShape = " text, by the NUL bytes in its characters; vbfmt formats only 8-bit text and UTF-8\n";
  const struct {
    std::string name;
    std::string bytes;
    std::string reason;
  } files[] = {
      {"w.bas", "\xFF\xFE" + utf16, "UTF-16LE" + byMark},
      {"w32.bas", std::string("\xFF\xFE\0\0S\0\0\0\n\0\0\0", 12), "UTF-32LE" + byMark},
      {"bare16.bas", utf16, "UTF-16LE" + byShape},
      {"bare32.bas", utf32be, "UTF-32BE" + byShape},
  };
  for (const auto& [name, bytes, reason] : files) {
    write(name, bytes);
    const std::string message = std::string("vbfmt: ").append(name).append(": ").append(reason);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{name},
                                               {"-i", name},
                                               {"-i", "--final-newline=insert", "--end-of-line=crlf", "--force", name},
                                               {"--check", name},
                                               {"--diff", name},
                                               {"--infer", name}}) {
      const Outcome outcome = run(args);
      const std::string what = testing::PrintToString(args);
      EXPECT_EQ(outcome.status, 2) << what;
      EXPECT_TRUE(outcome.err.starts_with(message)) << what << outcome.err;
      EXPECT_TRUE(outcome.out == (args.size() == 1 ? bytes : "")) << what;
      EXPECT_TRUE(read(name) == bytes) << what;
    }
    const Outcome input = run({"--stdin-filename", name}, bytes);
    EXPECT_EQ(input.status, 2);
    EXPECT_EQ(input.err, message);
    EXPECT_TRUE(input.out == bytes);
  }
}

// ---- Usage errors -------------------------------------------------------------------

TEST_F(TreeTest, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> named;  // what the message must name
  } cases[] = {
      {{"src/A.BAS", "lib/c.ctl"}, {"-i", "--check", "--diff"}},
      {{"src"}, {"-i", "--check", "--diff"}},
      {{"-i", "-"}, {"standard input"}},
      {{"-i", "src/A.BAS", "-"}, {"standard input"}},
      {{"-i", "--check", "src"}, {"-i", "--check", "--diff"}},
      {{"--check", "--diff", "src"}, {"-i", "--check", "--diff"}},
      {{"--diff", "--infer", "src"}, {"-i", "--check", "--diff"}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.args, "Sub A()\nx\nEnd Sub\n");
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_EQ(outcome.out, "") << name;
    EXPECT_TRUE(outcome.err.starts_with("vbfmt: ")) << name << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\ntry 'vbfmt --help' for more information\n")) << name << outcome.err;
    for (const std::string& word : c.named) EXPECT_NE(outcome.err.find(word), std::string::npos) << name << word;
  }
  expectTree(false);
}

// ---- Standard input ---------------------------------------------------------------

TEST_F(CliTest, StdinFilenameNamesStandardInput) {
  const std::string unformatted = "Sub A()\r\nx = 1\r\nEnd Sub\r\n";
  // Names of many folders: below the scratch folder's .editorconfig, and
  // in a folder that is not there, above which no .editorconfig is. A
  // Windows command line holds at most 32,767 characters.
  std::string deep;
  for (int i = 0; i < (kWindows ? 10000 : 25000); ++i) deep += kWindows ? "a\\" : "a/";
  const std::string deepHere = "missing/" + deep + "m.bas";
  const std::string deepNowhere = (kWindows ? "C:\\nonexistent\\" : "/nonexistent/") + deep + "m.bas";
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--check", "--stdin-filename", "src/m.bas", "-"}, unformatted, 1, "src/m.bas\n", ""},
      {{"--check", "--stdin-filename", "src/m.bas"}, unformatted, 1, "src/m.bas\n", ""},
      {{"--check", "--stdin-filename", "src/m.bas"}, "Sub A()\n    x = 1\nEnd Sub\n", 0, "", ""},
      {{"--diff", "--stdin-filename=src/m.bas"},
       unformatted,
       1,
       "--- src/m.bas\t\n+++ src/m.bas\t\n@@ -1,3 +1,3 @@\n Sub A()\r\n-x = 1\r\n+    x = 1\r\n End Sub\r\n",
       ""},
      {{"--check", "--stdin-filename", "src/m.bas"},
       kBroken,
       2,
       "",
       "vbfmt: src/m.bas" + std::string(kBrokenFault) + "\n"},
      {{"--stdin-filename", "src/m.bas"}, kBroken, 2, kBroken, "vbfmt: src/m.bas" + std::string(kBrokenFault) + "\n"},
      {{"--stdin-filename", deepHere},
       unformatted,
       2,
       "",
       "vbfmt: " + deepHere + ": path longer than 4096 bytes; the .editorconfig files above it are not looked up\n"},
      {{"--stdin-filename", deepNowhere}, unformatted, 0, "Sub A()\r\n    x = 1\r\nEnd Sub\r\n", ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.args, c.input);
    const std::string name = testing::PrintToString(c.args).substr(0, 300);
    EXPECT_EQ(outcome.status, c.status) << name;
    EXPECT_EQ(outcome.out, c.out) << name;
    EXPECT_EQ(outcome.err, c.err) << name;
  }
}

// ---- .editorconfig ----------------------------------------------------------------

// A module to format, and each style case: the .editorconfig files, the
// command line, and the options that, given alone, format the module the
// same way.
TEST_F(CliTest, EditorconfigSettings) {
  const std::string source =
      "Sub A()\nWith o\nSelect Case x\nCase 1\n#If W Then\n.y = 1\n#End If\nEnd Select\nEnd With\nEnd Sub\n";
  const std::string top = "[*.bas]\nindent_size = 2\nvbfmt_indent_case = true\n";
  const struct {
    std::string name;
    std::map<std::string, std::string> configs;  // .editorconfig files by folder
    std::vector<std::string> args;
    bool standardInput;  // the module comes on standard input, named `path`
    std::vector<std::string> same;
    std::string path = "sub/a.bas";  // the module as vbfmt is given it
  } cases[] = {
      {"a section above the file", {{".", top}}, {}, false, {"--indent-width", "2", "--indent-case"}},
      {"a section of another extension", {{".", "[*.cls]\nindent_size = 2\n"}}, {}, false, {}},
      {"a deeper file overrides what it sets",
       {{".", top}, {"sub", "[*.bas]\nindent_size = 3\n"}},
       {},
       false,
       {"--indent-width", "3", "--indent-case"}},
      {"a deeper file with root = true",
       {{".", top}, {"sub", "root = true\n[*.bas]\nvbfmt_indent_with = false\n"}},
       {},
       false,
       {"--no-indent-with"}},
      {"the command line overrides",
       {{".", top}},
       {"--indent-width", "5", "--no-indent-case"},
       false,
       {"--indent-width", "5"}},
      {"--no-editorconfig", {{".", top}}, {"--no-editorconfig"}, false, {}},
      {"indent_style = tab", {{".", "[*]\nindent_style = tab\n"}}, {}, false, {"--use-tabs"}},
      {"levels narrower than a tab",
       {{".", "[*]\nindent_style = tab\nindent_size = 2\ntab_width = 4\n"}},
       {},
       false,
       {"--use-tabs", "--indent-width", "2", "--tab-width", "4"}},
      {"indent_size = tab", {{".", "[*]\nindent_size = tab\ntab_width = 3\n"}}, {}, false, {"--indent-width", "3"}},
      {"indent_size = tab, and --tab-width",
       {{".", "[*]\nindent_size = tab\n"}},
       {"--use-tabs", "--tab-width", "8"},
       false,
       {"--use-tabs", "--indent-width", "8"}},
      {"unset takes back what a section above set",
       {{".", "[*]\nindent_size = 2\nindent_style = tab\n[*.bas]\nindent_size = unset\n"}},
       {},
       false,
       {"--use-tabs"}},
      {"unset in a deeper file",
       {{".", top}, {"sub", "[*.bas]\nvbfmt_indent_case = unset\n"}},
       {},
       false,
       {"--indent-width", "2"}},
      {"vbfmt's own keys",
       {{".",
         "[*.{bas,cls}]\nvbfmt_indent_procedure_body = false\nvbfmt_indent_with = false\nvbfmt_directives = "
         "Column1\n"}},
       {},
       false,
       {"--no-indent-procedure-body", "--no-indent-with", "--directives=column1"}},
      {"standard input by its name", {{".", top}}, {}, true, {"--indent-width", "2", "--indent-case"}},
      // On Windows, with a drive letter and backslashes.
      {"a path from the root",
       {{".", top}},
       {},
       false,
       {"--indent-width", "2", "--indent-case"},
       (work_ / "sub" / "a.bas").string()},
      {"standard input by a path from the root",
       {{".", top}},
       {},
       true,
       {"--indent-width", "2", "--indent-case"},
       (work_ / "sub" / "a.bas").string()},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    write("sub/a.bas", source);
    for (const auto& [folder, text] : c.configs) write(folder + "/.editorconfig", text);
    std::vector<std::string> args = c.args;
    if (c.standardInput) {
      args.insert(args.end(), {"--stdin-filename", c.path});
    } else {
      args.push_back(c.path);
    }
    const Outcome outcome = run(args, source);
    std::vector<std::string> same = c.same;
    same.insert(same.end(), {"--no-editorconfig", "sub/a.bas"});
    const Outcome expected = run(same);
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    EXPECT_EQ(outcome.out, expected.out) << c.name;
    EXPECT_EQ(expected.status, 0) << c.name;
  }
}

// Names in any script, as operands, in folders walked and in messages, as
// the user gave them: on Windows, through the wide-character calls.
TEST_F(CliTest, NamesInAnyScript) {
  const std::string source = "Sub A()\nx = 1\nEnd Sub\n";
  const std::string formatted = "Sub A()\n    x = 1\nEnd Sub\n";
  const std::vector<std::string> names = {"src/Módulo1.bas", "src/Ünïcödé Folder/Λέξη.cls", "src/日本.bas"};
  for (const std::string& name : names) write(name, source);

  const Outcome check = run({"--check", "src"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, joinLines(names));
  EXPECT_EQ(check.err, "");

  const Outcome printed = run({"src/日本.bas"});
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, formatted);

  const Outcome missing = run({"src/Ωμέγα.bas"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "vbfmt: src/Ωμέγα.bas: No such file or directory\n");

  const Outcome inPlace = run({"-i", "-v", "src/Módulo1.bas", "src"});
  EXPECT_EQ(inPlace.status, 0);
  EXPECT_EQ(inPlace.err,
            "vbfmt: src/Módulo1.bas: reformatted\nvbfmt: src/Ünïcödé Folder/Λέξη.cls: reformatted\n"
            "vbfmt: src/日本.bas: reformatted\n");
  for (const std::string& name : names) {
    EXPECT_EQ(read(name), formatted) << name;
  }
}

// The walk skips folders hidden by a dot (TreeTest) or, on Windows, by
// their attribute, and never follows a link to a folder: on Windows, a
// symbolic link or a junction.
TEST_F(CliTest, HiddenFoldersAndLinksToFoldersAreSkipped) {
  const std::string source = "Sub A()\nx = 1\nEnd Sub\n";
  write("tree/a.bas", source);
  write("tree/hidden/b.bas", source);
  write("elsewhere/c.bas", source);
  if (kWindows) {
    EXPECT_TRUE(setHiddenAttribute(work_ / "tree" / "hidden"));
  }
  const std::vector<std::string> linked = makeFolderLinks(work_ / "elsewhere", work_ / "tree");
  const Outcome check = run({"--check", "tree"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, kWindows ? "tree/a.bas\n" : "tree/a.bas\ntree/hidden/b.bas\n")
      << "links made: " << testing::PrintToString(linked);
  EXPECT_EQ(check.err, "");
}

// A value vbfmt cannot use is an error for the files it applies to; the
// others are still formatted.
TEST_F(CliTest, EditorconfigValueThatCannotBeUsed) {
  const std::string source = "Sub A()\nx = 1\nEnd Sub\n";
  const std::string formatted = "Sub A()\n    x = 1\nEnd Sub\n";
  const struct {
    std::string key;
    std::string value;
  } cases[] = {
      {"vbfmt_directives", "sideways"},
      {"indent_size", "0"},
      {"indent_size", "17"},
      {"indent_style", "tabs"},
      {"vbfmt_indent_case", "maybe"},
      {"tab_width", "x"},
      {"end_of_line", "native"},
      {"trim_trailing_whitespace", "no"},
      {"insert_final_newline", "2"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    write("bad.bas", source);
    write("good.bas", source);
    write(".editorconfig", "[bad.bas]\n" + c.key + " = " + c.value + "\n");
    const Outcome outcome = run({"-i", "."});
    EXPECT_EQ(outcome.status, 2) << c.key;
    EXPECT_EQ(outcome.out, "") << c.key;
    EXPECT_EQ(read("bad.bas"), source) << c.key;
    EXPECT_EQ(read("good.bas"), formatted) << c.key;
    const std::vector<std::string> messages = linesOf(outcome.err);
    ASSERT_EQ(messages.size(), 1U) << c.key << outcome.err;
    EXPECT_TRUE(messages[0].starts_with("vbfmt: ./bad.bas: ")) << messages[0];
    EXPECT_NE(messages[0].find(c.key + " = " + c.value), std::string::npos) << messages[0];
  }
}

// Builds without git history (Windows, for now) refuse --case-from and
// vbfmt_case_from, and leave the files as they were; elsewhere the
// option's own tests run it.
TEST_F(CliTest, CaseFromIsRefusedWhereItIsNotBuilt) {
  if (!kWindows) GTEST_SKIP() << "skipped: this build reads git history";
  const std::string source = "Sub A()\nx = 1\nEnd Sub\n";
  write("m.bas", source);
  const Outcome option = run({"-i", "--case-from=HEAD", "m.bas"});
  EXPECT_EQ(option.status, 2);
  EXPECT_EQ(option.err, "vbfmt: m.bas: --case-from (vbfmt_case_from) is not supported in this build\n");
  write(".editorconfig", "root = true\n[*.bas]\nvbfmt_case_from = HEAD\n");
  const Outcome key = run({"-i", "m.bas"});
  EXPECT_EQ(key.status, 2);
  EXPECT_EQ(key.err, "vbfmt: m.bas: --case-from (vbfmt_case_from) is not supported in this build\n");
  EXPECT_EQ(read("m.bas"), source);
}

// The keys for trailing blanks, line ends and the final line end, from
// .editorconfig and from the command line, which overrides them.
TEST_F(CliTest, LineEndKeysFromEditorconfigAndTheCommandLine) {
  // Lines of CR LF but one of LF, trailing blanks, a blank line of blanks,
  // and no line end at the end.
  const std::string source = "Sub A()  \r\nx = 1\n    \r\nEnd Sub";
  const std::string all = "[*]\ntrim_trailing_whitespace = false\nend_of_line = crlf\ninsert_final_newline = true\n";
  const struct {
    std::string name;
    std::string config;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"none", "", {}, "Sub A()\r\n    x = 1\n\r\nEnd Sub"},
      {"trim_trailing_whitespace = false",
       "[*]\ntrim_trailing_whitespace = false\n",
       {},
       "Sub A()  \r\n    x = 1\n    \r\nEnd Sub"},
      {"--keep-trailing-blanks", "", {"--keep-trailing-blanks"}, "Sub A()  \r\n    x = 1\n    \r\nEnd Sub"},
      {"end_of_line = lf", "[*.bas]\nend_of_line = lf\n", {}, "Sub A()\n    x = 1\n\nEnd Sub"},
      {"--end-of-line=cr", "", {"--end-of-line=cr"}, "Sub A()\r    x = 1\r\rEnd Sub"},
      {"insert_final_newline = true gives the line end most lines have",
       "[*]\ninsert_final_newline = true\n",
       {},
       "Sub A()\r\n    x = 1\n\r\nEnd Sub\r\n"},
      {"--final-newline=insert", "", {"--final-newline=insert"}, "Sub A()\r\n    x = 1\n\r\nEnd Sub\r\n"},
      {"all three", all, {}, "Sub A()  \r\n    x = 1\r\n    \r\nEnd Sub\r\n"},
      {"all three, overridden",
       all,
       {"--trim-trailing-blanks", "--end-of-line=keep", "--final-newline=keep"},
       "Sub A()\r\n    x = 1\n\r\nEnd Sub"},
      {"a line end over another",
       "[*]\nend_of_line = lf\n",
       {"--end-of-line", "crlf"},
       "Sub A()\r\n    x = 1\r\n\r\nEnd Sub"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    write("a.bas", source);
    if (!c.config.empty()) write(".editorconfig", c.config);
    std::vector<std::string> args = c.args;
    args.emplace_back("a.bas");
    const Outcome printed = run(args);
    EXPECT_EQ(printed.status, 0) << c.name;
    EXPECT_EQ(printed.err, "") << c.name;
    EXPECT_EQ(printed.out, c.out) << c.name;
    args.insert(args.begin(), "-i");
    const Outcome inPlace = run(args);
    EXPECT_EQ(inPlace.status, 0) << c.name;
    EXPECT_EQ(read("a.bas"), c.out) << c.name;
    args.front() = "--check";
    EXPECT_EQ(run(args).status, 0) << c.name << ": formatted twice";
  }
}

// --keep-file-style keeps a file's own habit of blanks on blank lines: a
// file written in the Visual Basic editor is left alone, the lines that
// stray from its style still change, and so do the blanks of a file that
// keeps none on most of its blank lines.
TEST_F(CliTest, KeepFileStyleKeepsAFilesBlankLines) {
  const std::string ide = "Sub A()\r\n    x = 1\r\n    \r\n    y = 2\r\n    \r\nEnd Sub\r\n";
  const std::string stray = "Sub A()\r\n    x = 1\r\n    \r\n    y = 2 \r\n\r\n    z = 3\r\n\r\nEnd Sub\r\n";
  const std::string strayFixed = "Sub A()\r\n    x = 1\r\n\r\n    y = 2\r\n\r\n    z = 3\r\n\r\nEnd Sub\r\n";
  write("ide.bas", ide);
  write("stray.bas", stray);
  write(".editorconfig", "[*]\nvbfmt_keep_file_style = true\n");
  const Outcome check = run({"--check", "."});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "./stray.bas\n");
  EXPECT_EQ(run({"-i", "."}).status, 0);
  EXPECT_EQ(read("ide.bas"), ide);
  EXPECT_EQ(read("stray.bas"), strayFixed);
  // Without it, blank lines are emptied; with trailing blanks kept, nothing
  // changes.
  write("stray.bas", stray);
  const Outcome off = run({"--check", "--no-keep-file-style", "."});
  EXPECT_EQ(off.out, "./ide.bas\n./stray.bas\n");
  EXPECT_EQ(run({"--check", "--keep-trailing-blanks", "."}).status, 0);
}

// A diff shows what changes in trailing blanks and line ends, in a note
// after its hunk header, and patch and git apply, applied to the files,
// give what -i gives.
TEST_F(CliTest, DiffNotesTrailingBlanksAndLineEndsAndApplies) {
  const std::map<std::string, std::string> files = {
      {"blanks.bas", "Sub A()\n    x = 1  \n    \nEnd Sub\n"},
      {"crlf.bas", "Sub A()\r\n    x = 1\r\nEnd Sub\r\n"},
      {"lone.bas", "Sub A()\rx = 1\rEnd Sub\r"},
      {"end.bas", "Sub A()\n    x = 1\nEnd Sub\n\n\n"},
  };
  const std::vector<std::string> options = {"--end-of-line=lf", "--final-newline=remove"};
  auto writeFiles = [&] {
    fs::remove_all(work_);
    for (const auto& [name, text] : files) write(name, text);
  };
  writeFiles();
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--diff", "."});
  const Outcome diff = run(args);
  ASSERT_EQ(diff.status, 1) << diff.err;
  std::vector<std::string> headers;
  for (const std::string& line : linesOf(diff.out)) {
    if (line.starts_with("@@")) headers.push_back(line);
  }
  EXPECT_EQ(joinLines(headers),
            "@@ -1,4 +1,4 @@ trailing blanks\n"
            "@@ -1,3 +1,3 @@ line ends CR LF \xE2\x86\x92 LF\n"
            "@@ -1,5 +1,3 @@\n"  // the blank lines at the end show, and the missing line end
            "@@ -1 +1,3 @@ line ends CR \xE2\x86\x92 LF\n");
  args = options;
  args.insert(args.end(), {"-i", "."});
  ASSERT_EQ(run(args).status, 0);
  const std::map<std::string, FileState> formatted = snapshot();
  writeBytes(io_ / "change.diff", diff.out);
  const struct {
    const char* tool;
    std::string command;
  } tools[] = {
      {"patch", "patch -p0 --batch --silent < '" + (io_ / "change.diff").string() + "'"},
      {"git", "git apply --unsafe-paths --whitespace=nowarn '" + (io_ / "change.diff").string() + "'"},
  };
  for (const auto& tool : tools) {
    if (!haveCommand(tool.tool)) {
      std::printf("%s is not installed: not tried\n", tool.tool);
      continue;
    }
    writeFiles();
    const std::string command = "cd '" + work_.string() + "' && " + tool.command;
    ASSERT_EQ(std::system(command.c_str()), 0) << tool.tool << "\n" << diff.out;
    for (const auto& [name, state] : formatted) EXPECT_EQ(read(name), state.bytes) << tool.tool << ": " << name;
  }
}

// ---- --infer ------------------------------------------------------------------------

// The first line --infer prints: how many lines already follow the style.
const std::regex kShareLine(R"(# vbfmt --infer: (\d+) of (\d+) lines \((\d+\.\d\d) %\) already in this style)");

// The keys --infer prints for files without trailing blanks, of line ends
// of more than one kind, that all end with a line end.
const char* const kCleanFileKeys = "trim_trailing_whitespace = true\ninsert_final_newline = true\n";

// The section --infer prints, after its share line; `lineEndKeys` are the
// keys for trailing blanks, line ends and the final line end.
std::string section(const char* indentStyle, int size, bool indentCase, bool procedureBody, bool with,
                    const char* directives, const std::string& lineEndKeys = kCleanFileKeys) {
  auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
  return std::string(
             "[*.{[Bb][Aa][Ss],[Cc][Ll][Ss],[Ff][Rr][Mm],[Cc][Tt][Ll],[Dd][Ss][Rr],[Dd][Oo][Bb],[Pp][Aa][Gg]}]\n") +
         "indent_style = " + indentStyle + "\nindent_size = " + std::to_string(size) + "\n" + lineEndKeys +
         "vbfmt_indent_case = " + flag(indentCase) + "\nvbfmt_indent_procedure_body = " + flag(procedureBody) +
         "\nvbfmt_indent_with = " + flag(with) + "\nvbfmt_directives = " + directives + "\n";
}

// Splits what --infer printed into its share line's counts and the
// section.
struct Inferred {
  std::size_t kept = 0;
  std::size_t lines = 0;
  std::string section;
};

Inferred parseInferred(const std::string& out) {
  Inferred inferred;
  const std::size_t end = out.find('\n');
  std::smatch match;
  const std::string first = out.substr(0, end);
  EXPECT_TRUE(std::regex_match(first, match, kShareLine)) << out;
  if (match.empty() || end == std::string::npos) return inferred;
  inferred.kept = std::stoul(match[1].str());
  inferred.lines = std::stoul(match[2].str());
  inferred.section = out.substr(end + 1);
  return inferred;
}

// A tree formatted in a known style gives that style back, every line kept.
TEST_F(CliTest, InferFindsTheStyleOfATree) {
  const struct {
    std::vector<std::string> options;
    std::string section;
  } cases[] = {
      {{}, section("space", 4, false, true, true, "indent")},
      {{"--indent-width", "2", "--indent-case", "--no-indent-procedure-body", "--directives=column1"},
       section("space", 2, true, false, true, "column1")},
      {{"--use-tabs", "--no-indent-with", "--directives=flat"}, section("tab", 4, false, true, false, "flat")},
      {{"--indent-width", "3", "--indent-case", "--directives=flat"}, section("space", 3, true, true, true, "flat")},
  };
  for (const auto& c : cases) {
    const std::string name = testing::PrintToString(c.options);
    fs::remove_all(work_);
    writeInStyle("code", {"Orders.bas", "Billing.bas", "sub/Shape.cls"}, c.options);
    const Outcome infer = run({"--infer", "code"});
    EXPECT_EQ(infer.status, 0) << name;
    EXPECT_EQ(infer.err, "") << name;
    const Inferred inferred = parseInferred(infer.out);
    EXPECT_EQ(inferred.section, c.section) << name;
    EXPECT_GT(inferred.lines, 50U) << name;
    EXPECT_EQ(inferred.kept, inferred.lines) << name;
  }
}

// Three files written in one style and one in another: the majority wins,
// and the share line tells that not every line follows it.
TEST_F(CliTest, InferPicksTheMajorityStyle) {
  writeInStyle("two", {"A.bas", "B.bas", "C.bas"}, {"--indent-width", "2", "--indent-case"});
  writeInStyle("four", {"D.bas"}, {"--no-indent-with"});
  const Outcome infer = run({"--infer", "."});
  EXPECT_EQ(infer.status, 0);
  EXPECT_EQ(infer.err, "");
  const Inferred inferred = parseInferred(infer.out);
  // All four are LF files.
  EXPECT_EQ(inferred.section,
            section("space", 2, true, true, true, "indent", std::string("end_of_line = lf\n") + kCleanFileKeys));
  EXPECT_LT(inferred.kept, inferred.lines);
  EXPECT_GT(inferred.kept, inferred.lines / 2);
}

// What --infer prints for trailing blanks, line ends and the final line
// end: blanks kept when a tenth of the files or more carry them, a line end
// and a final line end where every file agrees.
TEST_F(CliTest, InferPrintsTheHabitsAtLineEnds) {
  const std::string module = "Sub A()\n    x = 1\nEnd Sub\n";
  const std::string blankLine = "Sub A()\n    x = 1\n    \n    y = 2\nEnd Sub\n";
  const std::string trailing = "Sub A()\n    x = 1 \nEnd Sub\n";
  auto crlf = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  auto cr = [](std::string text) {
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
  };
  auto noLastEnd = [](const std::string& text) { return text.substr(0, text.find_last_not_of("\r\n") + 1); };
  auto times = [](std::size_t count, const std::string& text) { return std::vector<std::string>(count, text); };
  auto plus = [](std::vector<std::string> files, const std::string& text) {
    files.push_back(text);
    return files;
  };
  const struct {
    std::string name;
    std::vector<std::string> files;
    std::string keys;
  } cases[] = {
      {"clean LF files", times(3, module),
       "end_of_line = lf\ntrim_trailing_whitespace = true\ninsert_final_newline = true\n"},
      {"one file in ten with a blank line of blanks", plus(times(9, crlf(module)), crlf(blankLine)),
       "end_of_line = crlf\ntrim_trailing_whitespace = false\ninsert_final_newline = true\n"},
      {"one file in eleven with a blank line of blanks", plus(times(10, crlf(module)), crlf(blankLine)),
       "end_of_line = crlf\ntrim_trailing_whitespace = true\ninsert_final_newline = true\n"},
      {"blanks at the end of a line", plus(times(2, module), trailing),
       "end_of_line = lf\ntrim_trailing_whitespace = false\ninsert_final_newline = true\n"},
      {"LF and CR LF files", plus(times(2, module), crlf(module)),
       "trim_trailing_whitespace = true\ninsert_final_newline = true\n"},
      {"a file of both", plus(times(2, module), "Sub A()\r\n    x = 1\nEnd Sub\r\n"),
       "trim_trailing_whitespace = true\ninsert_final_newline = true\n"},
      {"files of lone CRs", times(2, cr(module)),
       "end_of_line = cr\ntrim_trailing_whitespace = true\ninsert_final_newline = true\n"},
      {"no file ends with a line end", times(2, noLastEnd(crlf(module))),
       "end_of_line = crlf\ntrim_trailing_whitespace = true\ninsert_final_newline = false\n"},
      {"some do, some do not", plus(times(2, module), noLastEnd(module)),
       "end_of_line = lf\ntrim_trailing_whitespace = true\n"},
      {"a file of one line tells no line end", plus(times(2, crlf(module)), "Attribute VB_Name = \"A\""),
       "end_of_line = crlf\ntrim_trailing_whitespace = true\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    for (std::size_t i = 0; i < c.files.size(); ++i) write("code/m" + std::to_string(i) + ".bas", c.files[i]);
    const Outcome infer = run({"--infer", "code"});
    EXPECT_EQ(infer.status, 0) << c.name;
    EXPECT_EQ(infer.err, "") << c.name;
    EXPECT_EQ(parseInferred(infer.out).section, section("space", 4, false, true, true, "indent", c.keys)) << c.name;
    // With the section it prints, no file is listed but a stray one
    // whose blanks go.
    write("code/.editorconfig", "root = true\n" + infer.out);
    const bool stray = c.name.starts_with("one file in eleven");
    EXPECT_EQ(run({"--check", "code"}).out, stray ? "code/m10.bas\n" : "") << c.name;
  }
}

// A file whose blocks do not balance is reported and counts for nothing.
TEST_F(CliTest, InferLeavesOutBrokenFiles) {
  writeInStyle("code", {"Orders.bas", "Shape.cls"}, {"--indent-width", "2"});
  const Outcome clean = run({"--infer", "code"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  write("code/Broken.bas", kBroken);
  const Outcome broken = run({"--infer", "code"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.out, clean.out);
  EXPECT_EQ(broken.err, "vbfmt: code/Broken.bas" + std::string(kBrokenFault) + "\n");
}

// With no line read (every file broken, or none there), --infer
// prints no section of made-up defaults, and says so.
TEST_F(CliTest, InferPrintsNothingWhenNothingWasRead) {
  write("broken/Broken.bas", kBroken);
  fs::create_directories(work_ / "empty");
  const struct {
    std::string folder;
    std::string faults;
  } cases[] = {
      {"broken", "vbfmt: broken/Broken.bas" + std::string(kBrokenFault) + "\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    const Outcome infer = run({"--infer", c.folder});
    EXPECT_EQ(infer.status, 2) << c.folder;
    EXPECT_EQ(infer.out, "") << c.folder;
    EXPECT_EQ(infer.err, c.faults + "vbfmt: no lines read to infer a style from; no section printed\n") << c.folder;
  }
}

// ---- --keep-file-style ----------------------------------------------------------------

// Two files in two styles, each with one line that strays from its own:
// only those lines change.
TEST_F(CliTest, KeepFileStyleFixesOnlyStrayLines) {
  const std::string four =
      "Sub A()\n    For i = 1 To 3\n        Select Case i\n        Case 1\n            x = 1\n          y = 2\n"
      "        Case Else\n            z = 3\n        End Select\n    Next i\nEnd Sub\n";
  const std::string fourFixed =
      "Sub A()\n    For i = 1 To 3\n        Select Case i\n        Case 1\n            x = 1\n            y = 2\n"
      "        Case Else\n            z = 3\n        End Select\n    Next i\nEnd Sub\n";
  const std::string two =
      "Sub B()\n  For i = 1 To 3\n    Select Case i\n      Case 1\n        x = 1\n      Case Else\n            z = 3\n"
      "    End Select\n  Next i\nEnd Sub\n";
  const std::string twoFixed =
      "Sub B()\n  For i = 1 To 3\n    Select Case i\n      Case 1\n        x = 1\n      Case Else\n        z = 3\n"
      "    End Select\n  Next i\nEnd Sub\n";
  const struct {
    std::string name;
    std::string config;
    std::vector<std::string> args;
  } cases[] = {
      {"option", "", {"--keep-file-style"}},
      {".editorconfig", "[*]\nvbfmt_keep_file_style = true\n", {}},
      {"both, against a configured style", "[*]\nindent_size = 8\nvbfmt_keep_file_style = true\n", {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    write("four.bas", four);
    write("two.bas", two);
    if (!c.config.empty()) write(".editorconfig", c.config);
    std::vector<std::string> check = c.args;
    check.insert(check.end(), {"--check", "."});
    const Outcome checked = run(check);
    EXPECT_EQ(checked.status, 1) << c.name;
    EXPECT_EQ(checked.out, "./four.bas\n./two.bas\n") << c.name;
    std::vector<std::string> inPlace = c.args;
    inPlace.insert(inPlace.end(), {"-i", "."});
    const Outcome outcome = run(inPlace);
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    EXPECT_EQ(read("four.bas"), fourFixed) << c.name;
    EXPECT_EQ(read("two.bas"), twoFixed) << c.name;
  }
  // --no-keep-file-style overrides the setting.
  write("two.bas", two);
  const Outcome off = run({"--no-keep-file-style", "two.bas"});
  EXPECT_NE(off.out, twoFixed);
}

// ---- Exit status and messages ---------------------------------------------------------

// A broken file among others: each action still does its work on the
// others, and the status is the worst seen.
TEST_F(CliTest, StatusIsTheWorstSeen) {
  const std::string changed = "Sub A()\nx = 1\nEnd Sub\n";
  const std::string formatted = "Sub A()\n    x = 1\nEnd Sub\n";
  const std::string fault = "vbfmt: ./b.bas" + std::string(kBrokenFault) + "\n";
  const struct {
    std::string action;
    std::string out;
  } cases[] = {
      {"--check", "./a.bas\n./c.bas\n"},
      {"--diff",
       "--- ./a.bas\t\n+++ ./a.bas\t\n@@ -1,3 +1,3 @@\n Sub A()\n-x = 1\n+    x = 1\n End Sub\n"
       "--- ./c.bas\t\n+++ ./c.bas\t\n@@ -1,3 +1,3 @@\n Sub A()\n-x = 1\n+    x = 1\n End Sub\n"},
      {"-i", ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    write("a.bas", changed);
    write("b.bas", kBroken);
    write("c.bas", changed);
    write("d.bas", formatted);
    const Outcome outcome = run({c.action, "."});
    EXPECT_EQ(outcome.status, 2) << c.action;
    EXPECT_EQ(outcome.out, c.out) << c.action;
    EXPECT_EQ(outcome.err, fault) << c.action;
    EXPECT_EQ(read("b.bas"), kBroken) << c.action;
    EXPECT_EQ(read("a.bas"), c.action == "-i" ? formatted : changed) << c.action;
  }
  // A missing operand is an error too, after the files that are there.
  fs::remove_all(work_);
  write("a.bas", changed);
  const Outcome missing = run({"--check", "a.bas", "missing.bas"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "a.bas\n");
  EXPECT_EQ(missing.err, "vbfmt: missing.bas: No such file or directory\n");
}

// -v names each file handled and what became of it; without it, success
// says nothing (which every other case here checks too).
TEST_F(CliTest, VerboseNamesEachFile) {
  const struct {
    std::string action;
    std::string err;
  } cases[] = {
      {"--check", "vbfmt: ./a.bas: would change\nvbfmt: ./b.bas: unchanged\n"},
      {"--diff", "vbfmt: ./a.bas: would change\nvbfmt: ./b.bas: unchanged\n"},
      {"-i", "vbfmt: ./a.bas: reformatted\nvbfmt: ./b.bas: unchanged\n"},
  };
  for (const auto& c : cases) {
    write("a.bas", "Sub A()\nx = 1\nEnd Sub\n");
    write("b.bas", "Sub B()\n    x = 1\nEnd Sub\n");
    const Outcome verbose = run({"-v", c.action, "."});
    EXPECT_EQ(verbose.err, c.err) << c.action;
    write("a.bas", "Sub A()\nx = 1\nEnd Sub\n");
    const Outcome quiet = run({c.action, "."});
    EXPECT_EQ(quiet.err, "") << c.action;
    EXPECT_EQ(quiet.status, verbose.status) << c.action;
    EXPECT_EQ(quiet.out, verbose.out) << c.action;
  }
}

// ---- Many files at once -----------------------------------------------------------------

// Some 200 generated modules in nested folders, a quarter of them already
// formatted and a few broken: the output is the same, byte for byte,
// whether one file is formatted at a time or four.
TEST_F(CliTest, OutputDoesNotDependOnJobs) {
  const char* const extensions[] = {".bas", ".cls", ".frm", ".CTL"};
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    const bool done = i % 4 == 0;
    const std::string folder = (done ? "done/" : "") + std::string("f") + std::to_string(i % 7) + "/s" +
                               std::to_string(i % 3) + (i % 5 == 0 ? "/deep" : "");
    const std::string path = folder + "/m" + std::to_string(i) + extensions[i % 4];
    // A module as generated may happen to be formatted already; with a
    // procedure whose body stands in column 1 it never is.
    std::string text = generateModules(1, static_cast<std::uint64_t>(i) + 1, i % 2 == 0, true);
    text += "Sub Stray()\nx = 1\nEnd Sub\n";
    if (i % 50 == 3) {
      text += "Next\n";  // breaks the module
    } else if (!done) {
      expected.push_back("./" + path);
    }
    write(path, text);
  }
  const Outcome formatDone = run({"-i", "done"});
  ASSERT_EQ(formatDone.status, 0) << formatDone.err;
  std::sort(expected.begin(), expected.end());

  for (const char* action : {"--check", "--diff"}) {
    const Outcome one = run({action, "-j", "1", "."});
    const Outcome four = run({"--jobs=4", action, "."});
    EXPECT_EQ(one.status, 2) << action;
    EXPECT_EQ(four.status, 2) << action;
    EXPECT_TRUE(one.out == four.out) << action << ": standard output differs";
    EXPECT_EQ(one.err, four.err) << action;
    EXPECT_EQ(linesOf(one.err).size(), 4U) << one.err;
    if (std::string_view(action) == "--check") {
      EXPECT_EQ(one.out, joinLines(expected));
    }
  }
}

}  // namespace

}  // namespace vbfmt
