// The built vbindent, run in scratch folders: golden reports, line ends and
// every way a run can fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator.h"
#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// A fresh, empty folder that is removed again with the fixture.
class ProgramTest : public ::testing::Test {
 protected:
  // Runs vbindent in the folder with `args`, its address space limited to
  // `addressSpace` bytes when one is given.
  Outcome run(const std::vector<std::string>& args = {}, std::optional<std::size_t> addressSpace = {}) {
    Command command{.binary = VBINDENT_BINARY, .args = args, .folder = dir_};
    if (addressSpace) command.prepareChild = limitAddressSpace(*addressSpace);
    return runProgram(command);
  }

  // Writes in.txt, runs vbindent and expects a quiet success.
  std::string format(const std::string& input) {
    writeBytes(dir_ / "in.txt", input);
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    return readBytes(dir_ / "out.txt");
  }

  ScratchFolder scratch_{"vbindent-test"};
  fs::path dir_ = scratch_.path();
};

// What a report has before and after the code lines.
const std::string kRule(67, '-');
const std::string kHead = "Your beautiful code:\n" + kRule + "\n\n";
const std::string kTail = "\n" + kRule + "\n" + std::string(27, ' ') + "Re-indented by vbindent\n" +
                          std::string(27, ' ') + "https://example.org/vbindent\n";

// The report around formatted code lines, each given with its LF.
std::string report(const std::string& lines) { return kHead + lines + kTail; }

std::string withCrLf(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// Each folder under golden/ holds an in.txt and the out.txt expected of it.
TEST_F(ProgramTest, GoldenReports) {
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(GOLDEN_DIR)) cases.emplace_back(entry.path());
  cases.emplace_back(EXAMPLES_DIR);
  ASSERT_GT(cases.size(), 1U);
  for (const fs::path& golden : cases) {
    EXPECT_EQ(format(readBytes(golden / "in.txt")), readBytes(golden / "out.txt")) << golden;
  }
}

TEST_F(ProgramTest, Reports) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"empty input", "", report("")},
      {"only blank lines", "\n  \n\t\n \t \n", report("")},
      {"lines", "Sub S()\nx = 1\nEnd Sub\n", report("Sub S()\n    x = 1\nEnd Sub\n")},
      {"no final LF", "Do\nx\nLoop", report("Do\n    x\nLoop\n")},
      {"NUL bytes", "\0\nDo\nx\0\0\n\0\nLoop\n\0"s, report("\0\nDo\n    x\0\0\n    \0\nLoop\n\0\n"s)},
      {"CR LF in, CR LF out", "Do\r\nx\r\nLoop\r\n", withCrLf(report("Do\n    x\nLoop\n"))},
      {"CR LF without a final line end", "Do\r\nLoop", withCrLf(report("Do\nLoop\n"))},
      {"LF first, CR LF later: LF out", "Do\nx\r\nLoop\r\n", report("Do\n    x\nLoop\n")},
      {"a lone CR stays", "x\n\ry\rz\r\nEnd If\r", report("x\n\ry\rz\nEnd If\r\n")},
      {"only the CR right before LF goes", "x\r\r\n", withCrLf(report("x\r\n"))},
      {"byte 0x1A is text", "Do\r\nx\x1A\r\n\x1A\r\nLoop\r\n", withCrLf(report("Do\n    x\x1A\n    \x1A\nLoop\n"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.in), c.out) << c.name;
  }
}

// The code section of a report: what lies between its header and its
// closing lines.
std::string codeSection(const std::string& report, bool crlf) {
  const std::string head = crlf ? withCrLf(kHead) : kHead;
  const std::string tail = crlf ? withCrLf(kTail) : kTail;
  EXPECT_TRUE(report.starts_with(head) && report.ends_with(tail));
  return report.substr(head.size(), report.size() - head.size() - tail.size());
}

// Real code settles in one pass: formatting the code of a report again
// gives the same report.
TEST_F(ProgramTest, FormattedCodeStaysAsItIs) {
  struct Input {
    std::string name;
    std::string text;
    bool crlf;
  };
  std::vector<Input> inputs = {{"the example", readBytes(EXAMPLES_DIR "/in.txt"), false}};
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    const bool crlf = seed % 2 == 0;
    inputs.push_back({"generated, seed " + std::to_string(seed), generateModules(30000, seed, crlf), crlf});
  }
  for (const Input& input : inputs) {
    const std::string first = format(input.text);
    EXPECT_EQ(format(codeSection(first, input.crlf)), first) << input.name;
  }
}

TEST_F(ProgramTest, OverwritesAnEarlierReport) {
  writeBytes(dir_ / "out.txt", std::string(100000, 'x'));
  EXPECT_EQ(format("a\n"), report("a\n"));
  EXPECT_EQ(format("b\n"), report("b\n"));
}

TEST_F(ProgramTest, IgnoresArguments) {
  writeBytes(dir_ / "in.txt", "Do\nx\nLoop\n");
  const Outcome outcome = run({"--help", "-o", "elsewhere.txt", "in.txt"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(readBytes(dir_ / "out.txt"), report("Do\n    x\nLoop\n"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere.txt"));
}

// A failed run says why on standard error, exits with 1, and leaves an
// out.txt that was there as it was.
TEST_F(ProgramTest, UnreadableInput) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& dir);
    const char* message;
    bool heldByAnother = false;  // Windows: another program has it open, sharing it with none
  };
  std::vector<Case> cases = {
      {"missing", [](const fs::path&) {}, "vbindent: in.txt: No such file or directory\n"},
      {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "in.txt"); },
       "vbindent: in.txt: Is a directory\n"},
  };
  if (kWindows) {
    cases.push_back({"held by another program", [](const fs::path& dir) { writeBytes(dir / "in.txt", "Do\nLoop\n"); },
                     "vbindent: in.txt: Permission denied\n", true});
  } else {
    cases.push_back({"a dangling link",
                     [](const fs::path& dir) { fs::create_symlink(dir / "nowhere", dir / "in.txt"); },
                     "vbindent: in.txt: No such file or directory\n"});
  }
  for (const auto& c : cases) {
    fs::remove_all(dir_ / "in.txt");
    c.prepare(dir_);
    const std::shared_ptr<void> holder = c.heldByAnother ? holdOpen(dir_ / "in.txt", Sharing::kNone) : nullptr;
    writeBytes(dir_ / "out.txt", "an earlier report\n");
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_EQ(outcome.err, c.message) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_EQ(readBytes(dir_ / "out.txt"), "an earlier report\n") << c.name;

    fs::remove(dir_ / "out.txt");
    EXPECT_EQ(run().status, 1) << c.name;
    EXPECT_FALSE(fs::exists(dir_ / "out.txt")) << c.name << ": no out.txt where there was none";
  }
}

TEST_F(ProgramTest, UnwritableOutput) {
  writeBytes(dir_ / "in.txt", "x\n");
  fs::create_directory(dir_ / "out.txt");
  Outcome outcome = run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vbindent: out.txt: Is a directory\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "out.txt"));

  fs::remove(dir_ / "out.txt");
  if (kWindows) {
    writeBytes(dir_ / "out.txt", "an earlier report\n");
    const std::shared_ptr<void> holder = holdOpen(dir_ / "out.txt", Sharing::kNone);
    outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vbindent: out.txt: Permission denied\n");
  } else {
    fs::create_symlink("/dev/full", dir_ / "out.txt");
    outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vbindent: out.txt: No space left on device\n");
  }
}

TEST_F(ProgramTest, OutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  if (kWindows) GTEST_SKIP() << "address-space limits are set with setrlimit, on POSIX systems only";
  constexpr std::size_t kLimit = std::size_t{64} << 20;
  writeBytes(dir_ / "in.txt", std::string(kLimit, 'x'));
  writeBytes(dir_ / "out.txt", "an earlier report\n");
  const Outcome outcome = run({}, kLimit);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vbindent: out of memory\n");
  EXPECT_EQ(readBytes(dir_ / "out.txt"), "an earlier report\n");
}

// Room for the output to grow into is a help, not a need.
TEST_F(ProgramTest, FormatsWithoutRoomToGrowInto) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  if (kWindows) GTEST_SKIP() << "address-space limits are set with setrlimit, on POSIX systems only";
  constexpr std::size_t kLimit = std::size_t{64} << 20;
  std::string input;
  while (input.size() < kLimit * 5 / 8) input += "x = 1\n";
  writeBytes(dir_ / "in.txt", input);
  const Outcome outcome = run({}, kLimit);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(fs::file_size(dir_ / "out.txt"), report("").size() + input.size());
}

// A file that is one long line, as binary junk or a file with lone CRs
// for line ends can be, is formatted whole and in bounded memory.
TEST_F(ProgramTest, HugeFileWithoutLineFeeds) {
  const std::string piece = "x  =  \"a  b\" \r";
  const std::string normalised = "x = \"a  b\" \r";
  const std::size_t count = (std::size_t{200} << 20) / piece.size();
  std::string input;
  input.reserve(count * piece.size());
  for (std::size_t i = 0; i < count; ++i) input += piece;
  writeBytes(dir_ / "in.txt", input);
  const std::size_t inputSize = input.size();
  std::string().swap(input);

  const Outcome outcome = run();
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(fs::file_size(dir_ / "out.txt"), report("").size() + count * normalised.size() + 1);
  if (!kSanitized) {
    EXPECT_LE(outcome.peakKib, static_cast<long>((inputSize * 22 / 10 + (std::size_t{16} << 20)) / 1024));
  }
}

}  // namespace

}  // namespace vbfmt
