// The built vbfmt, run in scratch folders: the golden modules, the options,
// standard input, and every way a run can fail, with its exit status and
// messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

const char* const kTryHelp = "try 'vbfmt --help' for more information\n";

// A fresh, empty folder that is removed again with the fixture.
class VbfmtTest : public ::testing::Test {
 protected:
  // Runs vbfmt in the folder with `args`, its standard input read from
  // `input` when one is given and empty otherwise. No .editorconfig above
  // the folder or the source tree is read.
  Outcome run(const std::vector<std::string>& args, const std::optional<std::string>& input = {}) {
    std::vector<std::string> all{"--no-editorconfig"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram({.binary = VBFMT_BINARY, .args = std::move(all), .folder = dir_, .input = input});
  }

  ScratchFolder scratch_{"vbfmt-test"};
  fs::path dir_ = scratch_.path();
};

// The options a golden case is formatted with: the words of its `options`
// file, if it has one.
std::vector<std::string> optionsOf(const fs::path& golden) {
  std::istringstream words(readBytes(golden / "options"));
  std::vector<std::string> options;
  for (std::string word; words >> word;) options.push_back(word);
  return options;
}

// Each folder under golden-vbfmt/ holds an in.EXT, the out.EXT expected of
// it, and may hold the options to format it with.
TEST_F(VbfmtTest, GoldenModules) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(VBFMT_GOLDEN_DIR)) {
    if (!entry.is_directory()) continue;
    const fs::path& golden = entry.path();
    std::optional<fs::path> in;
    for (const auto& file : fs::directory_iterator(golden)) {
      if (file.path().stem() == "in") in = file.path();
    }
    ASSERT_TRUE(in.has_value()) << golden;
    const fs::path out = golden / ("out" + in->extension().string());
    const std::string expected = readBytes(out);
    ASSERT_FALSE(expected.empty()) << out;
    for (const fs::path& source : {*in, out}) {
      std::vector<std::string> args = optionsOf(golden);
      args.push_back(fs::absolute(source).string());
      const Outcome outcome = run(args);
      EXPECT_EQ(outcome.status, 0) << source;
      EXPECT_EQ(outcome.err, "") << source;
      EXPECT_EQ(outcome.out, expected) << source;
    }
    ++count;
  }
  EXPECT_GE(count, 4U);
}

TEST_F(VbfmtTest, OptionsReachTheFormatter) {
  const std::string source =
      "Sub A()\nWith o\nSelect Case x\nCase 1\n#If W Then\ny\n#End If\nEnd Select\nEnd With\nEnd Sub\n";
  const std::string tabs =
      "Sub A()\n\tWith o\n\t\tSelect Case x\n\t\tCase 1\n\t\t\t#If W Then\n\t\t\t\ty\n\t\t\t#End If\n"
      "\t\tEnd Select\n\tEnd With\nEnd Sub\n";
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{},
       "Sub A()\n    With o\n        Select Case x\n        Case 1\n            #If W Then\n                y\n"
       "            #End If\n        End Select\n    End With\nEnd Sub\n"},
      {{"--indent-width", "2"},
       "Sub A()\n  With o\n    Select Case x\n    Case 1\n      #If W Then\n        y\n      #End If\n    End Select\n"
       "  End With\nEnd Sub\n"},
      {{"--use-tabs"}, tabs},
      {{"--indent-width=2", "--use-tabs"}, tabs},
      {{"--indent-case"},
       "Sub A()\n    With o\n        Select Case x\n            Case 1\n                #If W Then\n"
       "                    y\n                #End If\n        End Select\n    End With\nEnd Sub\n"},
      {{"--no-indent-procedure-body"},
       "Sub A()\nWith o\n    Select Case x\n    Case 1\n        #If W Then\n            y\n        #End If\n"
       "    End Select\nEnd With\nEnd Sub\n"},
      {{"--no-indent-with"},
       "Sub A()\n    With o\n    Select Case x\n    Case 1\n        #If W Then\n            y\n        #End If\n"
       "    End Select\n    End With\nEnd Sub\n"},
      {{"--directives=flat"},
       "Sub A()\n    With o\n        Select Case x\n        Case 1\n            #If W Then\n            y\n"
       "            #End If\n        End Select\n    End With\nEnd Sub\n"},
      {{"--directives", "column1"},
       "Sub A()\n    With o\n        Select Case x\n        Case 1\n#If W Then\n            y\n#End If\n"
       "        End Select\n    End With\nEnd Sub\n"},
  };
  writeBytes(dir_ / "a.bas", source);
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.emplace_back("a.bas");
    const Outcome outcome = run(args);
    const std::string name = testing::PrintToString(c.options);
    EXPECT_EQ(outcome.status, 0) << name;
    EXPECT_EQ(outcome.err, "") << name;
    EXPECT_EQ(outcome.out, c.out) << name;
  }
}

// Standard input and output are bytes: on Windows too, where they would
// otherwise turn LF into CR LF and stop at byte 0x1A.
TEST_F(VbfmtTest, StandardInput) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"CR LF, a byte order mark, no final line end", "\xEF\xBB\xBFSub A()\r\n  x = 1  \r\nEnd Sub",
       "\xEF\xBB\xBFSub A()\r\n    x = 1\r\nEnd Sub"},
      {"LF", "Sub A()\n  x = 1\nEnd Sub\n", "Sub A()\n    x = 1\nEnd Sub\n"},
      {"LF and CR LF mixed, a lone CR, byte 0x1A", "Sub A()\n  x = \"\x1A\"\r\n  y = 1\rz\nEnd Sub\n",
       "Sub A()\n    x = \"\x1A\"\r\n    y = 1\rz\nEnd Sub\n"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, std::vector<std::string>{}}) {
      const Outcome outcome = run(args, c.in);
      EXPECT_EQ(outcome.status, 0) << c.name;
      EXPECT_EQ(outcome.err, "") << c.name;
      EXPECT_EQ(outcome.out, c.out) << c.name;
    }
  }
}

// Where no thread can be started (here, a limit of one process for the
// user the run is), vbfmt does all its work on the one it has: a large
// file, checked on a second thread where one can be had, comes out as it
// does otherwise.
TEST_F(VbfmtTest, WorksWithoutThreads) {
  if (kWindows) GTEST_SKIP() << "limits on processes are set with setrlimit, on POSIX systems only";
  std::string in;
  std::string out;
  while (in.size() < (std::size_t{3} << 20)) {
    in += "Sub A()\r\nIf x Then\r\ny = 1\r\nEnd If\r\nEnd Sub\r\n";
    out += "Sub A()\r\n    If x Then\r\n        y = 1\r\n    End If\r\nEnd Sub\r\n";
  }
  writeBytes(dir_ / "a.bas", in);
  writeBytes(dir_ / "b.bas", "Sub B()\nx\nEnd Sub\n");
  const std::vector<std::vector<std::string>> runs = {{"-j", "1", "a.bas"}, {"-j", "2", "--check", "a.bas", "b.bas"}};
  for (const std::vector<std::string>& args : runs) {
    Command command{.binary = VBFMT_BINARY, .args = args, .folder = dir_};
    command.prepareChild = limitToOneProcess();
    // The leak checker needs a thread of its own at the end.
    command.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    const Outcome outcome = runProgram(command);
    const std::string name = testing::PrintToString(args);
    EXPECT_EQ(outcome.signal, 0) << name;
    EXPECT_EQ(outcome.err, "") << name;
    if (args.size() == 3) {
      EXPECT_EQ(outcome.status, 0) << name;
      EXPECT_TRUE(outcome.out == out) << name << ": the output differs";
    } else {
      EXPECT_EQ(outcome.status, 1) << name;
      EXPECT_EQ(outcome.out, "a.bas\nb.bas\n") << name;
    }
  }
}

TEST_F(VbfmtTest, HelpAndVersion) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("usage: vbfmt")) << help.out;
  for (const char* option : {"--indent-width", "--use-tabs", "--indent-case", "--no-indent-procedure-body",
                             "--no-indent-with", "--directives", "--force", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "vbfmt " VBFMT_EXPECTED_VERSION "\n");
}

// Standard output that cannot be written (here, a full disk): the failure
// is said once, however many files there were to report, and the status
// is 2; --help and --version fail too.
TEST_F(VbfmtTest, StandardOutputThatCannotBeWritten) {
  if (kWindows) GTEST_SKIP() << "a full disk to write to is POSIX's /dev/full";
  for (int i = 0; i < 5; ++i) writeBytes(dir_ / ("m" + std::to_string(i) + ".bas"), "Sub A()\nx\nEnd Sub\n");
  const std::vector<std::vector<std::string>> runs = {
      {"--check", "."}, {"--diff", "-j", "1", "."}, {"m0.bas"}, {"--infer", "."}, {"--help"}, {"--version"},
  };
  for (const std::vector<std::string>& args : runs) {
    std::vector<std::string> all{"--no-editorconfig"};
    all.insert(all.end(), args.begin(), args.end());
    Command command{.binary = VBFMT_BINARY, .args = all, .folder = dir_};
    command.prepareChild = standardOutputToAFullDisk();
    const Outcome outcome = runProgram(command);
    const std::string name = testing::PrintToString(args);
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_EQ(outcome.err, "vbfmt: standard output: No space left on device\n") << name;
  }
}

TEST_F(VbfmtTest, UsageErrors) {
  writeBytes(dir_ / "a.bas", "x\n");
  fs::create_directory(dir_ / "folder");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus", "a.bas"}, "unknown option '--bogus'"},
      {{"-x", "a.bas"}, "unknown option '-x'"},
      {{"--indent-width", "0", "a.bas"}, "--indent-width wants a number from 1 to 16, not '0'"},
      {{"--indent-width=17", "a.bas"}, "--indent-width wants a number from 1 to 16, not '17'"},
      {{"--indent-width", "4x", "a.bas"}, "--indent-width wants a number from 1 to 16, not '4x'"},
      {{"--indent-width"}, "--indent-width wants a value"},
      {{"--directives=wide", "a.bas"}, "--directives wants indent, flat or column1, not 'wide'"},
      {{"--end-of-line=native", "a.bas"}, "--end-of-line wants lf, crlf, cr or keep, not 'native'"},
      {{"--final-newline", "yes", "a.bas"}, "--final-newline wants insert, remove or keep, not 'yes'"},
      {{"a.bas", "a.bas"}, "a folder or several files need one of -i, --check, --diff and --infer"},
      {{"folder"}, "a folder or several files need one of -i, --check, --diff and --infer"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.args);
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_EQ(outcome.out, "") << name;
    EXPECT_EQ(outcome.err, "vbfmt: " + c.message + "\n" + kTryHelp) << name;
  }
}

// Line ends that would make a CR of a line's text part of a line end: the
// line is named, the text stays as it is, with status 2, also under
// --force.
TEST_F(VbfmtTest, LineEndsThatWouldJoinACrOfTheText) {
  const std::string source = "Sub A()\r\n  s = \"a\rb\"\r\nEnd Sub\r\r\n";
  writeBytes(dir_ / "a.bas", source);
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--end-of-line=cr", "a.bas"},
       source,
       "vbfmt: a.bas:2: a CR inside the line would end it under end_of_line = cr; left unchanged\n"},
      {{"--end-of-line=cr", "--force", "a.bas"},
       source,
       "vbfmt: a.bas:2: a CR inside the line would end it under end_of_line = cr; left unchanged\n"},
      {{"--end-of-line=lf", "a.bas"},
       source,
       "vbfmt: a.bas:3: a CR at the end of the line's text would join an LF line end; left unchanged\n"},
      {{"--end-of-line=lf", "-i", "a.bas"},
       "",
       "vbfmt: a.bas:3: a CR at the end of the line's text would join an LF line end; left unchanged\n"},
      {{"--end-of-line=lf", "--check", "a.bas"},
       "",
       "vbfmt: a.bas:3: a CR at the end of the line's text would join an LF line end; left unchanged\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.args);
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_EQ(outcome.out, c.out) << name;
    EXPECT_EQ(outcome.err, c.err) << name;
    EXPECT_EQ(readBytes(dir_ / "a.bas"), source) << name;
  }
  // Line ends of CR LF join no CR of the text.
  const Outcome crlf = run({"--end-of-line=crlf", "a.bas"});
  EXPECT_EQ(crlf.status, 0);
  EXPECT_EQ(crlf.out, "Sub A()\r\n    s = \"a\rb\"\r\nEnd Sub\r\r\n");
}

TEST_F(VbfmtTest, MissingFile) {
  const Outcome outcome = run({"missing.bas"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "vbfmt: missing.bas: No such file or directory\n");
}

// Blocks that do not balance: each fault is reported with its line, and the
// text is written unchanged with status 2, or under --force formatted with
// status 0.
TEST_F(VbfmtTest, BrokenStructure) {
  const std::string source = "Sub A()\r\n  x = 1 \r\nEnd If\r\nEnd Sub\r\nNext\r\n";
  const std::string forced = "Sub A()\r\n    x = 1\r\n    End If\r\nEnd Sub\r\nNext\r\n";
  const std::string faults =
      ":3: 'End If' closes 'Sub' opened at line 1\n"
      ":5: 'Next' closes no block\n";
  writeBytes(dir_ / "bad.bas", source);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string name;  // the file as messages call it
  } cases[] = {
      {{"bad.bas"}, 2, source, "bad.bas"},
      {{"-"}, 2, source, "<stdin>"},
      {{"--stdin-filename", "src/m.bas", "-"}, 2, source, "src/m.bas"},
      {{"--force", "bad.bas"}, 0, forced, "bad.bas"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.args, source);
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, c.status) << name;
    EXPECT_EQ(outcome.out, c.out) << name;
    std::string expected;
    std::istringstream lines(faults);
    for (std::string line; std::getline(lines, line);) expected += "vbfmt: " + c.name + line + "\n";
    EXPECT_EQ(outcome.err, expected) << name;
  }
}

// A Begin never ended makes the whole file designer header, which is
// never changed, forced or not.
TEST_F(VbfmtTest, UnendedDesignerBlock) {
  const std::string source = "VERSION 5.00\r\nBegin VB.Form F \r\n   Caption = \"x\"\r\nSub A()\r\n  x\r\n";
  writeBytes(dir_ / "f.frm", source);
  const Outcome kept = run({"f.frm"});
  EXPECT_EQ(kept.status, 2);
  EXPECT_EQ(kept.out, source);
  EXPECT_EQ(kept.err, "vbfmt: f.frm:2: 'Begin' is never ended\n");
  const Outcome forced = run({"--force", "f.frm"});
  EXPECT_EQ(forced.out, source);
  EXPECT_EQ(forced.err, kept.err);
}

}  // namespace

}  // namespace vbfmt
