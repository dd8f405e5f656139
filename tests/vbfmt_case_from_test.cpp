// The built vbfmt with --case-from (and vbfmt_case_from) on real
// repositories the tests make with libgit2: a module committed, then its
// names respelled as the VB editor does, beside real edits, moved blocks
// and inserted lines; with every action, and the refusals (no such
// revision, a folder at the revision, a bare repository) that leave every
// file as it was.
#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

// The module as committed, formatted.
constexpr std::string_view kCommitted =
    "Attribute VB_Name = \"Module1\"\r\n"
    "Option Explicit\r\n"
    "Private Total As Long\r\n"
    "Public Sub AddItem(ByVal Amount As Long)\r\n"
    "    Total = Total + Amount ' Total so far\r\n"
    "    MsgBox \"Total: \" & Total\r\n"
    "End Sub\r\n"
    "Public Function GetTotal() As Long\r\n"
    "    GetTotal = Total\r\n"
    "End Function\r\n";

// The same after a session in the VB editor: `total` respelled everywhere,
// a real edit (the message), a new procedure above the others, the case
// of a string and a comment changed, and one body line no longer indented.
constexpr std::string_view kWorking =
    "Attribute VB_Name = \"Module1\"\r\n"
    "Option Explicit\r\n"
    "private total As Long\r\n"
    "Public Sub Reset()\r\n"
    "total = 0\r\n"
    "End Sub\r\n"
    "Public Sub AddItem(ByVal amount As Long)\r\n"
    "    total = total + amount ' total so far\r\n"
    "    MsgBox \"Sum: \" & total\r\n"
    "End Sub\r\n"
    "Public Function GetTotal() As Long\r\n"
    "GetTotal = total\r\n"
    "End Function\r\n";

// What -i --case-from=HEAD leaves: committed letters in the lines that
// only changed case (outside the comment), the rest as typed, indented.
constexpr std::string_view kRestored =
    "Attribute VB_Name = \"Module1\"\r\n"
    "Option Explicit\r\n"
    "Private Total As Long\r\n"
    "Public Sub Reset()\r\n"
    "    total = 0\r\n"
    "End Sub\r\n"
    "Public Sub AddItem(ByVal Amount As Long)\r\n"
    "    Total = Total + Amount ' total so far\r\n"
    "    MsgBox \"Sum: \" & total\r\n"
    "End Sub\r\n"
    "Public Function GetTotal() As Long\r\n"
    "    GetTotal = Total\r\n"
    "End Function\r\n";

// The same, formatted without its case given back.
constexpr std::string_view kFormattedOnly =
    "Attribute VB_Name = \"Module1\"\r\n"
    "Option Explicit\r\n"
    "private total As Long\r\n"
    "Public Sub Reset()\r\n"
    "    total = 0\r\n"
    "End Sub\r\n"
    "Public Sub AddItem(ByVal amount As Long)\r\n"
    "    total = total + amount ' total so far\r\n"
    "    MsgBox \"Sum: \" & total\r\n"
    "End Sub\r\n"
    "Public Function GetTotal() As Long\r\n"
    "    GetTotal = total\r\n"
    "End Function\r\n";

// A repository made with libgit2, its files committed on HEAD.
class Repository {
 public:
  explicit Repository(const fs::path& folder, bool bare = false) {
    git_libgit2_init();
    EXPECT_EQ(git_repository_init(&repository_, folder.c_str(), bare ? 1 : 0), 0);
  }
  ~Repository() {
    git_repository_free(repository_);
    git_libgit2_shutdown();
  }
  Repository(const Repository&) = delete;
  Repository& operator=(const Repository&) = delete;

  // Sets `key` to `value` in the repository's own configuration.
  void configure(const char* key, const std::string& value) {
    git_config* config = nullptr;
    ASSERT_EQ(git_repository_config(&config, repository_), 0);
    EXPECT_EQ(git_config_set_string(config, key, value.c_str()), 0);
    git_config_free(config);
  }

  // Commits the files at `paths` (relative to the work tree) as they are
  // on disk; returns the commit's id.
  std::string commit(const std::vector<std::string>& paths) {
    git_index* index = nullptr;
    EXPECT_EQ(git_repository_index(&index, repository_), 0);
    for (const std::string& path : paths) EXPECT_EQ(git_index_add_bypath(index, path.c_str()), 0) << path;
    EXPECT_EQ(git_index_write(index), 0);
    git_oid tree{};
    EXPECT_EQ(git_index_write_tree(&tree, index), 0);
    git_index_free(index);
    git_tree* treeObject = nullptr;
    EXPECT_EQ(git_tree_lookup(&treeObject, repository_, &tree), 0);
    git_signature* author = nullptr;
    EXPECT_EQ(git_signature_new(&author, "Test", "test@example.org", 1700000000, 0), 0);
    git_commit* parent = nullptr;
    git_oid head{};
    const bool hasParent = git_reference_name_to_id(&head, repository_, "HEAD") == 0;
    if (hasParent) {
      EXPECT_EQ(git_commit_lookup(&parent, repository_, &head), 0);
    }
    const git_commit* parents[] = {parent};
    git_oid id{};
    EXPECT_EQ(git_commit_create(&id, repository_, "HEAD", author, author, nullptr, "commit", treeObject,
                                hasParent ? 1 : 0, parents),
              0);
    git_commit_free(parent);
    git_signature_free(author);
    git_tree_free(treeObject);
    char text[GIT_OID_HEXSZ + 1];
    return git_oid_tostr(text, sizeof text, &id);
  }

 private:
  git_repository* repository_ = nullptr;
};

class CaseFromTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(work_); }

  void write(const std::string& name, std::string_view bytes) {
    fs::create_directories((work_ / name).parent_path());
    writeBytes(work_ / name, bytes);
  }
  std::string read(const std::string& name) { return readBytes(work_ / name); }

  Outcome vbfmt(std::vector<std::string> args, std::optional<std::string> input = std::nullopt) {
    return runProgram({.binary = VBFMT_BINARY, .args = std::move(args), .folder = work_, .input = std::move(input)});
  }

  ScratchFolder scratch_{"vbfmt-case-from-test"};
  fs::path work_ = scratch_.path() / "work";
};

TEST_F(CaseFromTest, InPlaceGivesBackCommittedCaseAndFormats) {
  Repository repository(work_);
  write(".editorconfig", "root = true\n");
  write("src/Module1.bas", kCommitted);
  repository.commit({"src/Module1.bas"});
  write("src/Module1.bas", kWorking);
  const Outcome run = vbfmt({"-i", "-v", "--case-from=HEAD", "src"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read("src/Module1.bas"), kRestored);
  EXPECT_NE(run.err.find("src/Module1.bas: letter case of 4 lines given back from HEAD"), std::string::npos) << run.err;
  // Run again, nothing is left to do.
  EXPECT_EQ(vbfmt({"--check", "--case-from=HEAD", "src"}).status, 0);
}

TEST_F(CaseFromTest, EveryActionSeesTheCaseChange) {
  Repository repository(work_);
  write("Module1.bas", kCommitted);
  const std::string commit = repository.commit({"Module1.bas"});
  // Only the case changed: formatting alone would leave the file as it is.
  std::string noisy(kCommitted);
  noisy.replace(noisy.find("Private Total"), 13, "private total");
  write("Module1.bas", noisy);
  EXPECT_EQ(vbfmt({"--check", "Module1.bas"}).status, 0);
  for (const std::string& revision : {std::string("HEAD"), std::string("master"), commit}) {
    SCOPED_TRACE(revision);
    const Outcome check = vbfmt({"--check", "--case-from=" + revision, "Module1.bas"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "Module1.bas\n");
    const Outcome diff = vbfmt({"--diff", "--case-from", revision, "Module1.bas"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.out.find("-private total As Long\r\n+Private Total As Long\r\n"), std::string::npos) << diff.out;
    const Outcome print = vbfmt({"--case-from=" + revision, "Module1.bas"});
    EXPECT_EQ(print.status, 0);
    EXPECT_EQ(print.out, kCommitted);
    const Outcome input = vbfmt({"--case-from=" + revision, "--stdin-filename", "Module1.bas"}, std::string(noisy));
    EXPECT_EQ(input.out, kCommitted);
  }
  EXPECT_EQ(read("Module1.bas"), noisy);
}

TEST_F(CaseFromTest, TheEditorConfigKeyAsksForItPerTree) {
  Repository repository(work_);
  write("Module1.bas", kCommitted);
  repository.commit({"Module1.bas"});
  write("Module1.bas", kWorking);
  write(".editorconfig", "root = true\n[*.bas]\nvbfmt_case_from = HEAD\n");
  EXPECT_EQ(vbfmt({"Module1.bas"}).out, kRestored);
  write(".editorconfig", "root = true\n[*.bas]\nvbfmt_case_from = unset\n");
  EXPECT_EQ(vbfmt({"Module1.bas"}).out, kFormattedOnly);
}

TEST_F(CaseFromTest, NewRenamedAndOutsideFilesKeepTheirLetters) {
  Repository repository(work_ / "repo");
  write("repo/Old.bas", kCommitted);
  repository.commit({"Old.bas"});
  fs::rename(work_ / "repo/Old.bas", work_ / "repo/Renamed.bas");
  write("repo/Renamed.bas", kWorking);
  write("outside/Module1.bas", kWorking);
  const Outcome run = vbfmt({"-v", "--check", "--case-from=HEAD", "repo", "outside"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("repo/Renamed.bas: new since HEAD; letter case kept"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("outside/Module1.bas: not in a git work tree; letter case kept"), std::string::npos)
      << run.err;
  EXPECT_EQ(vbfmt({"--case-from=HEAD", "repo/Renamed.bas"}).out, kFormattedOnly);
}

// Before a repository's first commit, as a hook runs then, every file is
// new since HEAD.
TEST_F(CaseFromTest, BeforeTheFirstCommitEveryFileIsNew) {
  const Repository repository(work_);
  write("Module1.bas", kWorking);
  const Outcome run = vbfmt({"-v", "--case-from=HEAD", "Module1.bas"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kFormattedOnly);
  EXPECT_NE(run.err.find("Module1.bas: new: HEAD has no commit yet; letter case kept"), std::string::npos) << run.err;
}

// Paths the repository does not hold: a file beside a work tree that lies
// elsewhere (core.worktree), and standard input named in a folder not yet
// made, as an editor names a new file. A revision that names a tree, not a
// commit, is refused.
TEST_F(CaseFromTest, FilesOutsideTheWorkTreeKeepTheirLetters) {
  Repository repository(work_);
  write("Module1.bas", kCommitted);
  repository.commit({"Module1.bas"});
  write("Module1.bas", kWorking);
  write("elsewhere/Module1.bas", kCommitted);
  repository.configure("core.worktree", (work_ / "elsewhere").string());
  const Outcome outside = vbfmt({"-v", "--case-from=HEAD", "Module1.bas"});
  EXPECT_EQ(outside.status, 0) << outside.err;
  EXPECT_EQ(outside.out, kFormattedOnly);
  EXPECT_NE(outside.err.find("Module1.bas: outside the work tree of "), std::string::npos) << outside.err;

  const Outcome unsaved =
      vbfmt({"-v", "--case-from=HEAD", "--stdin-filename", "new/folder/Module1.bas"}, std::string(kWorking));
  EXPECT_EQ(unsaved.status, 0) << unsaved.err;
  EXPECT_EQ(unsaved.out, kFormattedOnly);
  EXPECT_NE(unsaved.err.find("its folder does not exist; letter case kept"), std::string::npos) << unsaved.err;
}

TEST_F(CaseFromTest, RefusalsLeaveEveryFileAsItWas) {
  Repository repository(work_ / "repo");
  write("repo/Module1.bas", kCommitted);
  write("repo/Folder.bas/Inner.bas", kCommitted);
  repository.commit({"Module1.bas", "Folder.bas/Inner.bas"});
  fs::remove_all(work_ / "repo/Folder.bas");
  write("repo/Folder.bas", kWorking);
  write("repo/Module1.bas", kWorking);
  Repository bare(work_ / "bare.git", true);
  write("bare.git/Module1.bas", kWorking);

  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const Row rows[] = {
      {{"-i", "--case-from=no-such-branch", "repo"},
       "vbfmt: repo: --case-from: cannot read revision 'no-such-branch' in"},
      {{"-i", "--case-from=HEAD~5", "repo/Module1.bas"},
       "vbfmt: repo/Module1.bas: --case-from: cannot read revision 'HEAD~5'"},
      {{"-i", "--case-from=HEAD", "repo/Folder.bas"},
       "vbfmt: repo/Folder.bas: --case-from: a folder at HEAD, not a file"},
      {{"-i", "--case-from=HEAD", "bare.git/Module1.bas"}, "--case-from: it lies in the bare git repository"},
      {{"--case-from=-x", "repo"}, "vbfmt: --case-from wants a git revision, not '-x'"},
      {{"-i", "--case-from=HEAD:Folder.bas", "repo/Module1.bas"},
       "--case-from: revision 'HEAD:Folder.bas' names no commit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    const Outcome run = vbfmt(row.args);
    EXPECT_EQ(run.status, 2);
    // One line says it all (a usage error adds where to find help).
    EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(row.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(read("repo/Module1.bas"), kWorking);
  EXPECT_EQ(read("repo/Folder.bas"), kWorking);
  EXPECT_EQ(read("bare.git/Module1.bas"), kWorking);
}

}  // namespace

}  // namespace vbfmt
