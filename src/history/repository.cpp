// A file as a git revision holds it, read with libgit2.
#include "history/repository.h"

#include <git2.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace vbfmt::history {
namespace {

// libgit2's objects, each freed by its own call.
template <typename T, void (*Free)(T*)>
struct Freeing {
  void operator()(T* object) const { Free(object); }
};
using RepositoryHandle = std::unique_ptr<git_repository, Freeing<git_repository, git_repository_free>>;
using ObjectHandle = std::unique_ptr<git_object, Freeing<git_object, git_object_free>>;
using TreeHandle = std::unique_ptr<git_tree, Freeing<git_tree, git_tree_free>>;
using EntryHandle = std::unique_ptr<git_tree_entry, Freeing<git_tree_entry, git_tree_entry_free>>;
using BlobHandle = std::unique_ptr<git_blob, Freeing<git_blob, git_blob_free>>;

// What libgit2 said of its last failure on this thread.
std::string lastError() {
  const git_error* error = git_error_last();
  return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

// The absolute path of `path` with its links resolved, or "".
std::string realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The folder of `path` and its last part: "." and the name for a bare name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// A repository found around some folder, with the trees of the revisions
// read in it so far.
struct Repositories::Opened {
  RepositoryHandle repository;
  std::string workTree;  // absolute, links resolved, with a trailing slash
  std::vector<std::pair<std::string, TreeHandle>> trees;
  std::vector<std::pair<std::string, std::string>> treeFailures;

  // The tree of `revision`, or null with `failure` set; null with no
  // failure where the revision is HEAD and it has no commit yet, so that
  // every file is new since it (a hook before a repository's first commit).
  git_tree* treeOf(const std::string& revision, std::string& failure) {
    for (const auto& [name, tree] : trees) {
      if (name == revision) return tree.get();
    }
    for (const auto& [name, reason] : treeFailures) {
      if (name == revision) {
        failure = reason;
        return nullptr;
      }
    }
    git_object* object = nullptr;
    git_object* peeled = nullptr;
    if (git_revparse_single(&object, repository.get(), revision.c_str()) != 0) {
      if (revision == "HEAD" && git_repository_head_unborn(repository.get()) == 1) return nullptr;
      failure = "cannot read revision '" + revision + "' in the repository at " + workTree + " (" + lastError() + ")";
    } else if (git_object_peel(&peeled, object, GIT_OBJECT_COMMIT) != 0) {
      failure = "revision '" + revision + "' names no commit in " + workTree + " (" + lastError() + ")";
    }
    const ObjectHandle owned(object);
    const ObjectHandle commit(peeled);
    peeled = nullptr;
    if (failure.empty() && git_object_peel(&peeled, commit.get(), GIT_OBJECT_TREE) != 0) {
      failure = "cannot read the tree of '" + revision + "' in " + workTree + " (" + lastError() + ")";
    }
    if (!failure.empty()) {
      treeFailures.emplace_back(revision, failure);
      return nullptr;
    }
    trees.emplace_back(revision, TreeHandle(reinterpret_cast<git_tree*>(peeled)));
    return trees.back().second.get();
  }
};

Repositories::Repositories() {
  // Objects are read for the letters of lines that match case-blind, not
  // trusted further: as git itself does, they are not hashed again each
  // time they are read. libgit2's options are its process's, set once
  // whatever threads open repositories.
  static std::once_flag hashingOff;
  std::call_once(hashingOff, [] { git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0); });
}

Repositories::~Repositories() = default;

Repositories::Opened* Repositories::repositoryAround(const std::string& folder, Committed& committed) {
  // The next file most likely lies in the same folder, also where there is
  // no repository to be had.
  if (folder != lastFolder_) {
    lastFolder_ = folder;
    lastMissing_ = {};
    lastOpened_ = open(folder, lastMissing_);
  }
  if (lastOpened_ == nullptr) committed = lastMissing_;
  return lastOpened_;
}

Repositories::Opened* Repositories::open(const std::string& folder, Committed& committed) {
  git_repository* found = nullptr;
  const int error = git_repository_open_ext(&found, folder.c_str(), 0, nullptr);
  auto opened = std::make_unique<Opened>();
  opened->repository.reset(found);
  if (error == GIT_ENOTFOUND) {
    // libgit2 1.5 also says "not found" of a repository it will not open,
    // such as one another user owns: git would find it.
    git_buf foundPath{};
    if (git_repository_discover(&foundPath, folder.c_str(), 0, nullptr) == 0) {
      const std::string where = foundPath.ptr;
      git_buf_dispose(&foundPath);
      committed = {Committed::Status::kFailure,
                   {},
                   "cannot open the git repository " + where + " (" + lastError() +
                       "; is it another user's? see git's safe.directory)"};
      return nullptr;
    }
    committed = {Committed::Status::kAbsent, {}, "not in a git work tree"};
    return nullptr;
  }
  if (error != 0) {
    committed = {Committed::Status::kFailure, {}, "cannot open its git repository: " + lastError()};
    return nullptr;
  }
  if (git_repository_is_bare(found) != 0) {
    committed = {
        Committed::Status::kFailure,
        {},
        "it lies in the bare git repository " + std::string(git_repository_path(found)) + ", which has no work tree"};
    return nullptr;
  }
  opened->workTree = realPath(git_repository_workdir(found));
  if (opened->workTree.empty()) {
    committed = {Committed::Status::kFailure, {}, "cannot find the work tree of its git repository"};
    return nullptr;
  }
  if (opened->workTree.back() != '/') opened->workTree.push_back('/');
  // Folders of one work tree share what was read of it.
  for (const auto& known : opened_) {
    if (known->workTree == opened->workTree) return known.get();
  }
  opened_.push_back(std::move(opened));
  return opened_.back().get();
}

Committed Repositories::committedFile(const std::string& path, const std::string& revision) {
  Committed committed;
  const auto [folderName, name] = splitPath(path);
  const std::string folder = realPath(folderName);
  // A file to be (standard input named with --stdin-filename).
  if (folder.empty()) return {Committed::Status::kAbsent, {}, "its folder does not exist"};
  Opened* opened = repositoryAround(folder, committed);
  if (opened == nullptr) return committed;
  std::string failure;
  git_tree* tree = opened->treeOf(revision, failure);
  if (tree == nullptr && failure.empty()) return {Committed::Status::kAbsent, {}, "new: HEAD has no commit yet"};
  if (tree == nullptr) return {Committed::Status::kFailure, {}, failure};
  // A repository's work tree may lie elsewhere (core.worktree): a file
  // outside it is none of its files.
  const std::string inFolder = folder + "/";
  if (!inFolder.starts_with(opened->workTree)) {
    return {Committed::Status::kAbsent, {}, "outside the work tree of " + opened->workTree};
  }
  const std::string inTree = inFolder.substr(opened->workTree.size()) + name;
  git_tree_entry* entry = nullptr;
  const int error = git_tree_entry_bypath(&entry, tree, inTree.c_str());
  if (error == GIT_ENOTFOUND) return {Committed::Status::kAbsent, {}, "new since " + revision};
  if (error != 0) return {Committed::Status::kFailure, {}, "cannot read it at " + revision + ": " + lastError()};
  const EntryHandle owned(entry);
  switch (git_tree_entry_type(entry)) {
    case GIT_OBJECT_BLOB:
      break;
    case GIT_OBJECT_TREE:
      return {Committed::Status::kFailure, {}, "a folder at " + revision + ", not a file"};
    default:
      return {Committed::Status::kAbsent, {}, "a submodule at " + revision};
  }
  if (git_tree_entry_filemode(entry) == GIT_FILEMODE_LINK) {
    return {Committed::Status::kAbsent, {}, "a symbolic link at " + revision};
  }
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, opened->repository.get(), git_tree_entry_id(entry)) != 0) {
    return {Committed::Status::kFailure, {}, "cannot read it at " + revision + ": " + lastError()};
  }
  const BlobHandle ownedBlob(blob);
  committed.status = Committed::Status::kFound;
  committed.text.assign(static_cast<const char*>(git_blob_rawcontent(blob)),
                        static_cast<std::size_t>(git_blob_rawsize(blob)));
  return committed;
}

std::string Repositories::checkRevision(const std::string& path, const std::string& revision) {
  const std::string real = realPath(path);
  if (real.empty()) return {};  // the walk says what is missing
  struct stat info {};
  const bool isFile = stat(real.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  const std::string folder = isFile ? splitPath(real).first : real;
  Committed committed;
  Opened* opened = repositoryAround(folder, committed);
  if (opened == nullptr) return committed.status == Committed::Status::kFailure ? committed.reason : std::string();
  std::string failure;
  opened->treeOf(revision, failure);
  return failure;
}

}  // namespace vbfmt::history
