// vbfmt's command line read into Options, case by case: every form of the
// flags, operands, and every usage error with its message.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vbfmt {

namespace {

// What parseOptions made of some arguments.
struct Parsed {
  // Starts as false, so a result that parseOptions never filled in would read as a refusal. Tests
  // look at this first: it tells whether options or error is the part worth comparing.
  bool ok = false;
  Options options;
  std::string error;
};

// Builds the argument array main would receive, so rows list just what follows the program name.
// The vector is taken by value because it is changed here and because its strings lend
// parseOptions the writable characters that char* asks for.
Parsed parse(std::vector<std::string> args) {
  // The name goes in before any pointer is taken: inserting moves the strings, and pointers into
  // them taken earlier would be left dangling.
  args.insert(args.begin(), "vbfmt");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The reference matters. A copy would end with each turn of the loop, and argv would point at
  // dead characters.
  for (std::string& arg : args) argv.push_back(arg.data());
  // The language promises main a null pointer at argv[argc], and code that walks argv may rely on
  // it.
  argv.push_back(nullptr);
  Parsed parsed;
  // The count takes in the program name but not the closing null: for {"-j", "4"} it is 3, while
  // argv holds 4 pointers.
  parsed.ok = parseOptions(static_cast<int>(args.size()), argv.data(), parsed.options, parsed.error);
  return parsed;
}

// ---- Arguments that read ------------------------------------------------------------

struct ReadCase {
  std::vector<std::string> args;
  // The whole result expected, defaults included, not just the fields the row is about.
  Options expected;
};

// Starts from default options and lets the row change what its flags should change, so a new
// default needs no edits here. The parameter is a plain function pointer: the rows' lambdas
// convert to it because they capture nothing.
Options with(void (*set)(Options&)) {
  Options options;
  set(options);
  return options;
}

// Each row's options are compared whole, so that a flag that sets more
// than it should is caught too.
void expectSame(const Options& got, const Options& expected) {
  // These checks are EXPECT, so one run shows every field that differs. The list is kept by hand:
  // a field added to Options goes unchecked until it gets a line here.
  EXPECT_EQ(got.mode, expected.mode);
  // Compared as one value, so the rows on style flags are only as strict as the equality of the
  // style type.
  EXPECT_EQ(got.style, expected.style);
  EXPECT_EQ(got.force, expected.force);
  EXPECT_EQ(got.editorconfig, expected.editorconfig);
  EXPECT_EQ(got.verbose, expected.verbose);
  EXPECT_EQ(got.jobs, expected.jobs);
  EXPECT_EQ(got.excludes, expected.excludes);
  EXPECT_EQ(got.stdinFilename, expected.stdinFilename);
  EXPECT_EQ(got.lsp, expected.lsp);
  EXPECT_EQ(got.help, expected.help);
  EXPECT_EQ(got.version, expected.version);
  EXPECT_EQ(got.paths, expected.paths);
}

TEST(OptionsTest, ReadsEveryFormOfTheFlags) {
  // Numbers are tried at the ends of their range, 1 and 1024 for jobs and 16 for the indent width.
  // Giving the same mode twice is accepted, unlike two different modes, which the usage errors
  // below refuse.
  const ReadCase cases[] = {
      {{}, Options{}},
      {{"-i"}, with([](Options& o) { o.mode = Mode::kInPlace; })},
      {{"--in-place"}, with([](Options& o) { o.mode = Mode::kInPlace; })},
      {{"--in-pl"}, with([](Options& o) { o.mode = Mode::kInPlace; })},  // a prefix that names one flag
      {{"-i", "-i"}, with([](Options& o) { o.mode = Mode::kInPlace; })},
      {{"--check", "--check"}, with([](Options& o) { o.mode = Mode::kCheck; })},
      {{"--diff"}, with([](Options& o) { o.mode = Mode::kDiff; })},
      {{"--infer"}, with([](Options& o) { o.mode = Mode::kInfer; })},
      {{"-j4"}, with([](Options& o) { o.jobs = 4; })},
      {{"-j", "4"}, with([](Options& o) { o.jobs = 4; })},
      {{"--jobs=1024"}, with([](Options& o) { o.jobs = 1024; })},
      {{"--jobs", "1"}, with([](Options& o) { o.jobs = 1; })},
      {{"-ivj2"}, with([](Options& o) {
         // A run of short options in one argument: i and v take no value and the run goes on, then
         // j takes the rest, "2", as its value.
         o.mode = Mode::kInPlace;
         o.verbose = true;
         o.jobs = 2;
       })},
      {{"--verbose", "--force", "--no-editorconfig"}, with([](Options& o) {
         o.verbose = true;
         o.force = true;
         o.editorconfig = false;
       })},
      {{"--exclude", "a*", "--exclude=b/c"}, with([](Options& o) {
         // A repeated --exclude adds to the list in the order given, where a repeated style flag
         // replaces the earlier value.
         o.excludes = {"a*", "b/c"};
       })},
      {{"--stdin-filename=m/A.bas"}, with([](Options& o) { o.stdinFilename = "m/A.bas"; })},
      {{"--stdin-filename", ""}, with([](Options& o) { o.stdinFilename = ""; })},
      {{"--lsp"}, with([](Options& o) { o.lsp = true; })},
      {{"--help", "--version"}, with([](Options& o) {
         // Neither flag stops the parse or hides the other: both are recorded.
         o.help = true;
         o.version = true;
       })},
      // Operands, before and after options, "-" among them; "--" ends the
      // options.
      {{"a.bas", "-i", "-", "b"}, with([](Options& o) {
         o.mode = Mode::kInPlace;
         // Operands keep their order although -i stands between them.
         o.paths = {"a.bas", "-", "b"};
       })},
      {{"--", "-i", "--check"}, with([](Options& o) {
         // The mode stays at its default, since -i and --check are paths here.
         o.paths = {"-i", "--check"};
       })},
      {{"-i", "--", "--", "x"}, with([](Options& o) {
         o.mode = Mode::kInPlace;
         // Only the first "--" is taken as the end of the options; the second is already an
         // operand.
         o.paths = {"--", "x"};
       })},
      // Style flags: values in any letter case, with = or apart; the last
      // of a setting's flags wins.
      {{"--indent-width=2"}, with([](Options& o) { o.style.indentWidth = 2; })},
      {{"--indent-width", "16"}, with([](Options& o) { o.style.indentWidth = 16; })},
      {{"--indent-width=TAB"}, with([](Options& o) { o.style.indentWidth = 0; })},
      {{"--tab-width=8"}, with([](Options& o) { o.style.tabWidth = 8; })},
      {{"--use-tabs"}, with([](Options& o) { o.style.useTabs = true; })},
      {{"--use-tabs", "--use-spaces"}, with([](Options& o) { o.style.useTabs = false; })},
      {{"--end-of-line=CRLF"}, with([](Options& o) { o.style.endOfLine = EndOfLine::kCrLf; })},
      {{"--end-of-line", "Keep"}, with([](Options& o) { o.style.endOfLine = EndOfLine::kKeep; })},
      {{"--final-newline=Remove"}, with([](Options& o) { o.style.finalNewline = FinalNewline::kRemove; })},
      {{"--final-newline=keep"}, with([](Options& o) { o.style.finalNewline = FinalNewline::kKeep; })},
      {{"--keep-trailing-blanks"}, with([](Options& o) { o.style.trimTrailingWhitespace = false; })},
      {{"--indent-case", "--no-indent-with", "--no-indent-procedure-body"}, with([](Options& o) {
         o.style.indentCase = true;
         o.style.indentWith = false;
         o.style.indentProcedureBody = false;
       })},
      {{"--directives=Flat"}, with([](Options& o) { o.style.directives = DirectiveStyle::kFlat; })},
      {{"--directives", "COLUMN1"}, with([](Options& o) { o.style.directives = DirectiveStyle::kColumnOne; })},
      {{"--keep-file-style"}, with([](Options& o) { o.style.keepFileStyle = true; })},
  };
  for (const ReadCase& c : cases) {
    // Rows have no names, and failures inside expectSame report the same lines for each of them,
    // so the arguments are what tells them apart.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed parsed = parse(c.args);
    // Ends the test at the first row refused, as there are no options worth comparing after an
    // error.
    ASSERT_TRUE(parsed.ok) << parsed.error;
    expectSame(parsed.options, c.expected);
  }
}

// ---- Usage errors -----------------------------------------------------------------

struct ErrorCase {
  std::vector<std::string> args;
  std::string error;
};

TEST(OptionsTest, RefusesWhatCannotBeUsedSayingWhy) {
  // An unknown option is named without its value, and within a run only the letter at fault is
  // named: -iq gives '-q'. A missing value is reported under the spelling used, -j or --jobs, but
  // a bad number is reported under --jobs for both. The rows with --exclude=x in front check that
  // the message is about the run and not the argument before it.
  const ErrorCase cases[] = {
      {{"--sideways"}, "unknown option '--sideways'"},
      {{"--sideways=1"}, "unknown option '--sideways'"},
      {{"-q"}, "unknown option '-q'"},
      {{"-iq"}, "unknown option '-q'"},
      {{"--exclude=x", "-qi"}, "unknown option '-q'"},
      {{"--exclude=x", "-vj"}, "-j wants a value"},
      {{"--indent"}, "unknown option '--indent'"},  // the start of several flags
      {{"-j"}, "-j wants a value"},
      {{"-vj"}, "-j wants a value"},
      {{"--jobs"}, "--jobs wants a value"},
      {{"--exclude"}, "--exclude wants a value"},
      {{"--indent-width"}, "--indent-width wants a value"},
      {{"--check=yes"}, "--check takes no value"},
      {{"--in-place=1"}, "--in-place takes no value"},
      {{"--use-tabs=true"}, "--use-tabs takes no value"},
      {{"-j0"}, "--jobs wants a number from 1 to 1024, not '0'"},
      {{"--jobs=1025"}, "--jobs wants a number from 1 to 1024, not '1025'"},
      {{"-j", "4x"}, "--jobs wants a number from 1 to 1024, not '4x'"},
      {{"--jobs="}, "--jobs wants a number from 1 to 1024, not ''"},
      {{"--jobs=-1"}, "--jobs wants a number from 1 to 1024, not '-1'"},
      {{"--indent-width=0"}, "--indent-width wants a number from 1 to 16, not '0'"},
      {{"--indent-width", "17"}, "--indent-width wants a number from 1 to 16, not '17'"},
      {{"--tab-width=unset"}, "--tab-width wants a number from 1 to 16, not 'unset'"},
      {{"--end-of-line=unix"}, "--end-of-line wants lf, crlf, cr or keep, not 'unix'"},
      {{"--final-newline=true"}, "--final-newline wants insert, remove or keep, not 'true'"},
      {{"--directives=sideways"}, "--directives wants indent, flat or column1, not 'sideways'"},
      {{"-i", "--check"}, "give one of -i, --check, --diff and --infer"},
      {{"--diff", "--infer"}, "give one of -i, --check, --diff and --infer"},
      {{"--check", "a.bas", "-i"}, "give one of -i, --check, --diff and --infer"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed parsed = parse(c.args);
    // Not an ASSERT, so the message is still compared and the later rows still run.
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.error);
  }
}

// A parse starts afresh, whatever the one before it stopped in the middle
// of: a run of short options cut by an error leaves nothing behind.
TEST(OptionsTest, EachParseStartsAfresh) {
  // The q stops this parse with the i of the same argument unread. It has to fail for the test to
  // mean anything: a leftover i would meet --check in the next parse, and those two modes exclude
  // each other.
  ASSERT_FALSE(parse({"-qi"}).ok);
  const Parsed parsed = parse({"--check", "a.bas"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  expectSame(parsed.options, with([](Options& o) {
               o.mode = Mode::kCheck;
               o.paths = {"a.bas"};
             }));
}

}  // namespace

}  // namespace vbfmt
