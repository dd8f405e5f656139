// The temporary files vbfmt -i writes on POSIX systems, case by case: their
// names, their removal unless kept, the lock a run holds on each, and which
// of those left behind a later run may remove.
#include "temporary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_names.h"
#include "support.h"

namespace vbfmt {

namespace {

namespace fs = std::filesystem;

// The names in `folder`, in byte order.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryFileTest, NamedForItsFileAndRemovedUnlessKept) {
  const ScratchFolder scratch("vbfmt-temporary");
  const std::string folder = scratch.path().string();
  const std::string longName = std::string(NAME_MAX - 4, 'n') + ".bas";
  for (const std::string& name : {std::string("Module1.bas"), std::string(".hidden.cls"), longName}) {
    SCOPED_TRACE(name.substr(0, 20));
    std::string path;
    {
      TemporaryFile temporary;
      ASSERT_EQ(temporary.create(folder, name), "");
      path = temporary.path();
      const std::string made = fs::path(path).filename();
      EXPECT_EQ(fs::path(path).parent_path(), scratch.path());
      EXPECT_LE(made.size(), std::size_t{NAME_MAX});
      // A long name is cut short, to leave room for the mark.
      EXPECT_TRUE(name.starts_with(temporaryFor(made)));
      EXPECT_EQ(temporaryFor(made).size(),
                std::min(name.size(), NAME_MAX - 1 - kTemporaryMark.size() - kTemporaryRandom));
      EXPECT_TRUE(S_ISREG(temporary.made().st_mode));
      EXPECT_EQ(temporary.made().st_mode & 077, 0U);  // no one else reads it while it is written
      ASSERT_GE(temporary.descriptor(), 0);
      EXPECT_EQ(write(temporary.descriptor(), "x", 1), 1);
      EXPECT_EQ(temporary.closeForWriting(), 0);
      EXPECT_EQ(temporary.descriptor(), -1);
      EXPECT_EQ(readBytes(path), "x");
    }
    EXPECT_FALSE(fs::exists(path));
  }
  std::string kept;
  {
    TemporaryFile temporary;
    ASSERT_EQ(temporary.create(folder, "a.bas"), "");
    kept = temporary.path();
    temporary.keep();
  }
  EXPECT_TRUE(fs::exists(kept));
  // Each is a file of its own.
  TemporaryFile first;
  TemporaryFile second;
  ASSERT_EQ(first.create(folder, "a.bas"), "");
  ASSERT_EQ(second.create(folder, "a.bas"), "");
  EXPECT_NE(first.path(), second.path());
}

TEST(TemporaryFileTest, SaysWhyItCannotBeMade) {
  const ScratchFolder scratch("vbfmt-temporary");
  const std::string missing = (scratch.path() / "missing").string();
  TemporaryFile temporary;
  EXPECT_EQ(temporary.create(missing, "a.bas"), "cannot create a file in " + missing + ": No such file or directory");
  EXPECT_EQ(temporary.descriptor(), -1);
  EXPECT_EQ(temporary.path(), "");
}

// What a run stopped before renaming may leave, and whether a later run
// removes it: only what no run holds a lock on and what is, but for blanks
// and line ends, the start of the file it is named after.
TEST(StaleTemporaryTest, RemovesOnlyWhatIsProvedStale) {
  const std::string source = "Sub A()\r\nx = 1\r\nEnd Sub\r\n";
  const std::string cutName = std::string(NAME_MAX - 1 - kTemporaryMark.size() - kTemporaryRandom, 'n');
  struct Case {
    const char* what;
    std::string name;  // in a folder that holds a.bas
    std::string bytes;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"the formatted start", ".a.bas.vbfmt-Ab12yZ", "Sub A()\n    x =", true},
      {"all of it formatted", ".a.bas.vbfmt-000000", "Sub A()\n    x = 1\nEnd Sub\n", true},
      {"nothing written yet", ".a.bas.vbfmt-zzzzzz", "", true},
      {"other text", ".a.bas.vbfmt-Ab12yZ", "Sub B()\n", false},
      {"named for no file", ".b.bas.vbfmt-Ab12yZ", "Sub A()\n", false},
      {"not one of vbfmt's names", ".a.bas.vbfmt-Ab12y", "Sub A()\n", false},
      {"a name cut short, of a file its name starts", "." + cutName + ".vbfmt-Ab12yZ", "Sub A()\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder scratch("vbfmt-stale");
    writeBytes(scratch.path() / "a.bas", source);
    writeBytes(scratch.path() / (cutName + "tail.bas"), source);
    writeBytes(scratch.path() / c.name, c.bytes);
    removeStaleTemporariesIn(scratch.path().string());
    EXPECT_EQ(fs::exists(scratch.path() / c.name), !c.removed);
    EXPECT_EQ(readBytes(scratch.path() / "a.bas"), source);
  }
}

// Leftovers that are not plain files of one name, and a temporary file
// that its run still holds: all stay.
TEST(StaleTemporaryTest, LeavesWhatIsNotProvedStale) {
  const ScratchFolder scratch("vbfmt-stale");
  const fs::path& folder = scratch.path();
  writeBytes(folder / "a.bas", "Sub A()\nEnd Sub\n");
  writeBytes(folder / "other", "Sub A()\n");
  fs::create_symlink("other", folder / ".a.bas.vbfmt-linked");
  writeBytes(folder / ".a.bas.vbfmt-twoNms", "Sub A()\n");
  fs::create_hard_link(folder / ".a.bas.vbfmt-twoNms", folder / "second");
  fs::create_directory(folder / ".a.bas.vbfmt-folder");
  TemporaryFile held;
  ASSERT_EQ(held.create(folder.string(), "a.bas"), "");
  ASSERT_EQ(write(held.descriptor(), "Sub A()\n", 8), 8);
  ASSERT_EQ(held.closeForWriting(), 0);  // the lock stays
  const std::vector<std::string> before = namesIn(folder);
  removeStaleTemporariesIn(folder.string());
  EXPECT_EQ(namesIn(folder), before);
  removeStaleTemporariesIn((folder / "missing").string());  // nothing to do, and no failure
}

// Once its run is gone, the file it held is stale.
TEST(StaleTemporaryTest, RemovesWhatAGoneRunKept) {
  const ScratchFolder scratch("vbfmt-stale");
  writeBytes(scratch.path() / "a.bas", "Sub A()\nEnd Sub\n");
  std::string path;
  {
    TemporaryFile temporary;
    ASSERT_EQ(temporary.create(scratch.path().string(), "a.bas"), "");
    path = temporary.path();
    temporary.keep();  // as a run stopped before renaming would leave it
  }
  ASSERT_TRUE(fs::exists(path));
  removeStaleTemporariesIn(scratch.path().string());
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace

}  // namespace vbfmt
