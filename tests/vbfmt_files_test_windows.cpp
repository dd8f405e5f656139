// vbfmt -i on Windows, in scratch folders: what Windows does its own way.
// Files that another program holds open, the read-only attribute and
// names that are devices are reported and left as they were, without
// keeping the other files from being formatted; what a killed run left is
// removed by the next; and a run killed at any moment leaves every file
// either as it was or formatted. Built for the Windows programs only.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A module of `count` procedures, with CR LF or LF line ends, as it is
// written and as vbfmt formats it.
struct Module {
  std::string source;
  std::string formatted;
};

Module makeModule(int count, bool crlf) {
  const std::string_view eol = crlf ? "\r\n" : "\n";
  Module module;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    const std::array<std::pair<std::size_t, std::string>, 5> lines = {
        {{0, "Sub S" + number + "()"}, {1, "If x Then"}, {2, "y = " + number}, {1, "End If"}, {0, "End Sub"}}};
    for (const auto& [level, content] : lines) {
      module.source.append(content).append(eol);
      module.formatted.append(4 * level, ' ').append(content).append(eol);
    }
  }
  return module;
}

Outcome runVbfmt(const fs::path& folder, const std::vector<std::string>& args) {
  return runProgram({.binary = VBFMT_BINARY, .args = args, .folder = folder, .timeout = std::chrono::minutes(2)});
}

// The temporary files of vbfmt's under `root`.
std::vector<fs::path> temporariesUnder(const fs::path& root) {
  static const std::regex kTemporary(R"(\..*\.vbfmt-[A-Za-z0-9]{6})");
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (std::regex_match(entry.path().filename().string(), kTemporary)) found.push_back(entry.path());
  }
  return found;
}

class WindowsInPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kWindows) GTEST_SKIP() << "Windows' own cases";
  }

  ScratchFolder scratch_{"vbfmt-windows-test"};
  fs::path dir_ = scratch_.path();
};

// One thing vbfmt cannot do on Windows, among files it can.
struct Fault {
  const char* what;
  // Makes the fault in the case's folder; what it returns is held for the
  // run, as another program's open file.
  std::function<std::shared_ptr<void>(const fs::path& folder)> make;
  std::vector<std::string> operands;  // before "tree"
  std::string path;                   // as its message names it
  std::string reason;                 // the rest of its message
};

// Each fault gives one message and exit status 2, leaves its file as it
// was, and keeps no other file from being formatted; nothing is left
// behind.
TEST_F(WindowsInPlaceTest, FaultsLeaveFilesAsTheyWereAndStopNothingElse) {
  const Module module = makeModule(3, true);
  const std::vector<Fault> faults = {
      {"the read-only attribute",
       [&](const fs::path& folder) {
         writeBytes(folder / "tree/sub/ReadOnly.bas", module.source);
         fs::permissions(folder / "tree/sub/ReadOnly.bas", fs::perms::owner_write, fs::perm_options::remove);
         return nullptr;
       },
       {},
       "tree/sub/ReadOnly.bas",
       "read-only file; left unchanged"},
      {"held open by another program that shares it with none",
       [&](const fs::path& folder) {
         writeBytes(folder / "tree/sub/Held.bas", module.source);
         return holdOpen(folder / "tree/sub/Held.bas", Sharing::kNone);
       },
       {},
       "tree/sub/Held.bas",
       "in use by another program"},
      {"held open by another program that lets others read and write it",
       [&](const fs::path& folder) {
         writeBytes(folder / "tree/sub/Open.bas", module.source);
         return holdOpen(folder / "tree/sub/Open.bas", Sharing::kReadAndWrite);
       },
       {},
       "tree/sub/Open.bas",
       "in use by another program; left unchanged"},
      {"a device named", [](const fs::path&) { return nullptr; }, {"NUL"}, "NUL", "not a regular file"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    const fs::path folder = dir_ / std::to_string(&fault - faults.data());
    fs::create_directories(folder / "tree/sub");
    writeBytes(folder / "tree/A.bas", module.source);
    writeBytes(folder / "tree/sub/z.bas", module.source);
    std::shared_ptr<void> holder = fault.make(folder);
    std::vector<std::string> args = {"-i"};
    args.insert(args.end(), fault.operands.begin(), fault.operands.end());
    args.emplace_back("tree");
    const Outcome outcome = runVbfmt(folder, args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "vbfmt: " + fault.path + ": " + fault.reason + "\n");
    EXPECT_EQ(readBytes(folder / "tree/A.bas"), module.formatted);
    EXPECT_EQ(readBytes(folder / "tree/sub/z.bas"), module.formatted);
    holder.reset();
    if (fault.operands.empty()) {
      EXPECT_EQ(readBytes(folder / fault.path), module.source) << "as it was";
    }
    EXPECT_EQ(temporariesUnder(folder), std::vector<fs::path>{});
  }
}

// A file rewritten keeps its attributes: hidden, here.
TEST_F(WindowsInPlaceTest, AttributesAreKept) {
  const Module module = makeModule(2, false);
  writeBytes(dir_ / "Hidden.bas", module.source);
  ASSERT_TRUE(setHiddenAttribute(dir_ / "Hidden.bas"));
  const Outcome outcome = runVbfmt(dir_, {"-i", "Hidden.bas"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(readBytes(dir_ / "Hidden.bas"), module.formatted);
  const DWORD attributes = GetFileAttributesW((dir_ / "Hidden.bas").c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0U);
}

// The temporary files a killed run left are removed by the next run: those
// that no run has open and whose bytes are, but for blanks, the start of
// the file they are named after. Others stay: one that another run is
// writing (held open), and one whose bytes a run would not write.
TEST_F(WindowsInPlaceTest, StaleTemporariesAreRemoved) {
  const Module module = makeModule(2, true);
  const Module other = makeModule(3, false);
  writeBytes(dir_ / "Main.bas", module.source);
  writeBytes(dir_ / "Other.bas", other.formatted);
  writeBytes(dir_ / ".Main.bas.vbfmt-abc123", module.formatted.substr(0, 20));
  writeBytes(dir_ / ".Other.bas.vbfmt-XYZ789", other.formatted.substr(0, 30));
  writeBytes(dir_ / ".Other.bas.vbfmt-Q1w2E3", "not what a run writes for Other.bas");
  const std::shared_ptr<void> writing = holdOpen(dir_ / ".Other.bas.vbfmt-XYZ789", Sharing::kNone);
  const Outcome outcome = runVbfmt(dir_, {"-i", "."});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(readBytes(dir_ / "Main.bas"), module.formatted);
  EXPECT_FALSE(fs::exists(dir_ / ".Main.bas.vbfmt-abc123"));
  EXPECT_TRUE(fs::exists(dir_ / ".Other.bas.vbfmt-XYZ789"));
  EXPECT_TRUE(fs::exists(dir_ / ".Other.bas.vbfmt-Q1w2E3"));
}

// vbfmt -i over a tree, ended at random moments of its run as a killed
// process is: after each, every file is exactly as it was or exactly
// formatted; a run to the end then formats them all and leaves nothing
// behind.
TEST_F(WindowsInPlaceTest, KilledAtAnyMomentEveryFileIsEitherAsItWasOrFormatted) {
  constexpr int kFiles = 120;
  constexpr int kRounds = 12;
  std::vector<std::pair<fs::path, Module>> files;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path path = dir_ / "tree" / ("f" + std::to_string(i % 4)) / ("M" + std::to_string(i) + ".bas");
    files.emplace_back(path, makeModule(20 + i % 40, i % 2 == 0));
    fs::create_directories(path.parent_path());
    writeBytes(path, files.back().second.source);
  }
  const std::vector<std::string> args = {"-i", "-j", "2", "tree"};
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(runVbfmt(dir_, args).status, 0);
  const auto runTime = Clock::now() - start;
  std::mt19937 random(20261216);
  int killedMidRun = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& [path, module] : files) writeBytes(path, module.source);
    Process vbfmt = startProgram({.binary = VBFMT_BINARY, .args = args, .folder = dir_});
    ASSERT_GT(vbfmt.pid(), 0);
    std::this_thread::sleep_for(runTime * static_cast<int>(random() % 1001) / 1000);
    vbfmt.kill();
    vbfmt.wait();
    int formatted = 0;
    for (const auto& [path, module] : files) {
      const std::string now = readBytes(path);
      EXPECT_TRUE(now == module.source || now == module.formatted) << path;
      if (now == module.formatted) ++formatted;
    }
    if (formatted > 0 && formatted < kFiles) ++killedMidRun;
  }
  const Outcome last = runVbfmt(dir_, args);
  EXPECT_EQ(last.status, 0);
  for (const auto& [path, module] : files) {
    EXPECT_EQ(readBytes(path), module.formatted) << path;
  }
  EXPECT_EQ(temporariesUnder(dir_), std::vector<fs::path>{});
  std::cout << "kill test: " << kRounds << " rounds, " << killedMidRun << " killed mid-run, a run takes "
            << std::chrono::duration_cast<std::chrono::milliseconds>(runTime).count() << " ms\n";
}

}  // namespace

}  // namespace vbfmt
