// Helpers shared by the tests that run the built programs, on POSIX
// systems: scratch folders, and running a program with fork and exec.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "support.h"

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// ---- Files ---------------------------------------------------------------------

std::shared_ptr<void> holdOpen(const fs::path& path, Sharing /*sharing*/) {
  ADD_FAILURE() << "no POSIX system keeps others from opening " << path;
  return nullptr;
}

bool setHiddenAttribute(const fs::path& path) {
  ADD_FAILURE() << "POSIX systems have no hidden attribute to set on " << path;
  return false;
}

// The names returned are relative to `folder`. This overload throws when the link cannot be made,
// so a failure never shows as a shorter list.
std::vector<std::string> makeFolderLinks(const fs::path& target, const fs::path& folder) {
  fs::create_directory_symlink(target, folder / "link");
  return {"link"};
}

// ---- Scratch folders -------------------------------------------------------------

namespace {

// Opens every folder under `root` to its owner, so that all can be removed.
void makeRemovable(const fs::path& root) {
  // The mode is set before the listing, as a folder its owner may not read or enter cannot be
  // walked.
  chmod(root.c_str(), 0700);
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    // lstat does not follow links, so a link to a folder is not entered and what it points to
    // keeps its mode.
    if (lstat(it->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) makeRemovable(it->path());
  }
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view prefix) {
  // mkdtemp replaces the six X's in place, so `name` has to be writable and holds the real path
  // afterwards.
  std::string name = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + name);
  }
  path_ = name;
  // mkdtemp gives the folder to its owner alone. A child that has changed its user, as
  // limitToOneProcess() may make it do, still has to reach what is inside.
  chmod(path_.c_str(), 0755);
}

ScratchFolder::~ScratchFolder() {
  makeRemovable(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// ---- Running programs --------------------------------------------------------------

namespace {

// Makes `fd` the child's descriptor `target`, open across exec.
// Async-signal-safe.
bool moveTo(int fd, int target) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
  // cleared by hand. A real copy, made below, starts without it.
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

// What the child's standard input reads: the command's input, or /dev/null.
int openInput(const Command& command) {
  if (!command.input) return open("/dev/null", O_RDONLY | O_CLOEXEC);
  // A file in memory takes the whole input before there is a child to read it; a pipe would block
  // here once it was full.
  const int fd = memfd_create("stdin", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::string_view left = *command.input;
  while (!left.empty()) {
    const ssize_t wrote = write(fd, left.data(), left.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ::close(fd);
      return -1;
    }
    left.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // The child shares this descriptor's offset, which the writes left at the end: without the
  // rewind it would read end of file at once.
  if (lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// What fails up to the fork is reported as a test failure here. What fails in the child can only
// show as exit status 127, which wait() passes on.
Process startProgram(const Command& command) {
  Process process;
  // All that the child needs is made before it is forked: between fork and
  // exec only async-signal-safe calls are allowed, as other threads of the
  // tests may have held locks at the fork.
  std::string binary = command.binary.string();
  // `argv` and `envp` hold bare pointers into these strings, so neither the strings nor their
  // vectors may change once the pointers are taken.
  std::vector<std::string> copies = command.args;
  std::vector<char*> argv{binary.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string where = command.folder.string();
  std::vector<std::string> variables = command.environment;
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // The program is opened here and run through its descriptor, so that a
  // child that gives up its rights need not be able to reach it by its
  // path: the build folder may lie in a folder only its owner may enter.
  int program = open(binary.c_str(), O_RDONLY | O_CLOEXEC);
  if (program < 0) {
    ADD_FAILURE() << binary << ": " << std::strerror(errno);
    return process;
  }
  int input = openInput(command);
  if (input < 0) {
    ADD_FAILURE() << "standard input for " << binary << ": " << std::strerror(errno);
    closeIfOpen(program);
    return process;
  }
  std::array<int, 2> outPipe{-1, -1};
  std::array<int, 2> errPipe{-1, -1};
  // If only the second call fails, the first pipe is open and `errPipe` still holds -1, which
  // closeIfOpen() passes over.
  if (pipe2(outPipe.data(), O_CLOEXEC) != 0 || pipe2(errPipe.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    for (int* fd : {&program, &input, &outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]}) closeIfOpen(*fd);
    return process;
  }

  const pid_t pid = fork();
  if (pid == 0) {
    // prepareChild comes last: it can then replace the standard output set up here, and a change
    // of user cannot stop the chdir.
    if (!moveTo(input, STDIN_FILENO) || !moveTo(outPipe[1], STDOUT_FILENO) || !moveTo(errPipe[1], STDERR_FILENO) ||
        chdir(where.c_str()) != 0 || (command.prepareChild && !command.prepareChild())) {
      _exit(127);
    }
    // Returns only on failure. _exit then ends the child without running the exit handlers or
    // flushing the buffers it copied from the tests.
    fexecve(program, argv.data(), envp.data());
    _exit(127);
  }
  // Saved now, as the closes below may overwrite errno.
  const int forkError = errno;
  closeIfOpen(program);
  closeIfOpen(input);
  // While the parent held a write end, the reads in wait() would never meet end of file.
  closeIfOpen(outPipe[1]);
  closeIfOpen(errPipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(forkError);
    closeIfOpen(outPipe[0]);
    closeIfOpen(errPipe[0]);
    return process;
  }
  process.pid_ = pid;
  process.out_ = outPipe[0];
  process.err_ = errPipe[0];
  // The time runs from the start of the program, not from the call to wait().
  if (command.timeout) process.deadline_ = Clock::now() + *command.timeout;
  return process;
}

// Reads until both outputs end or the deadline passes, then reaps the child. A second call finds
// no pid and returns an untouched Outcome.
Outcome Process::wait() {
  Outcome outcome;
  if (pid_ < 0) return outcome;
  // Both outputs are read as they come, so that neither pipe fills up.
  std::array<pollfd, 2> fds{pollfd{out_, POLLIN, 0}, pollfd{err_, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&outcome.out, &outcome.err};
  int pending = 2;
  while (pending > 0) {
    int pollTimeout = -1;
    if (deadline_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
      // The cast drops fractions: with 0.4 ms left, `left` is 0 and the time counts as up.
      if (left <= 0) {
        outcome.timedOut = true;
        ::kill(pid_, SIGKILL);
        break;
      }
      pollTimeout = static_cast<int>(left);
    }
    if (poll(fds.data(), fds.size(), pollTimeout) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      std::array<char, 4096> buffer{};
      const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll passes over negative descriptors, so a finished output no longer wakes the loop
        // while the other is still read.
        fds[i].fd = -1;
        --pending;
      }
    }
  }
  closeIfOpen(out_);
  closeIfOpen(err_);

  int wstatus = 0;
  rusage usage{};
  pid_t waited = -1;
  do {
    waited = wait4(pid_, &wstatus, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  // Once reaped, the number may go to another process, which a later kill() or close() must not
  // hit.
  pid_ = -1;
  if (waited < 0) {
    ADD_FAILURE() << "wait4: " << std::strerror(errno);
    return outcome;
  }
  if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
  outcome.peakKib = usage.ru_maxrss;
  return outcome;
}

// Only sends the signal; the child stays to be reaped by wait() or close().
void Process::kill() {
  if (pid_ >= 0) ::kill(pid_, SIGKILL);
}

void Process::close() {
  closeIfOpen(out_);
  closeIfOpen(err_);
  if (pid_ >= 0) {
    ::kill(pid_, SIGKILL);
    int wstatus = 0;
    // SIGKILL cannot be caught, so this wait ends, and no zombie is left.
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  deadline_.reset();
}

Process::~Process() { close(); }

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      deadline_(std::exchange(other.deadline_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // Ends and reaps the program held so far, whose pid and pipes would otherwise be lost.
    close();
    pid_ = std::exchange(other.pid_, -1);
    out_ = std::exchange(other.out_, -1);
    err_ = std::exchange(other.err_, -1);
    deadline_ = std::exchange(other.deadline_, std::nullopt);
  }
  return *this;
}

std::function<bool()> limitAddressSpace(std::size_t bytes) {
  const rlimit limit{bytes, bytes};
  // Runs in the child, long after this function has returned, hence the copy of `limit`.
  return [limit] { return setrlimit(RLIMIT_AS, &limit) == 0; };
}

std::function<bool()> standardOutputToAFullDisk() {
  return [] {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    // The copy on standard output stays open across exec, where writes to it fail with ENOSPC.
    return full >= 0 && dup2(full, STDOUT_FILENO) == STDOUT_FILENO;
  };
}

std::function<bool()> limitToOneProcess() {
  const bool root = geteuid() == 0;
  return [root] {
    const rlimit one{1, 1};
    // Groups go first and the user last, as setuid takes away the right to change the others. Root
    // has to step down because RLIMIT_NPROC does not bind it.
    return (!root || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0)) &&
           setrlimit(RLIMIT_NPROC, &one) == 0;
  };
}
