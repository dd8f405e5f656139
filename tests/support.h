// Helpers shared by the tests that run the built programs: files read and
// written whole, scratch folders that remove themselves, and running a
// program in a folder with its standard input given and its outputs caught.
// support.cpp holds what is the same everywhere; support_posix.cpp and
// support_windows.cpp the rest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when the tests are built with AddressSanitizer, which makes a
// program slower, take more memory, and reserve far more address space
// than any limit a test can set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// True in the Windows build, whose tests run under Wine or Windows. Cases
// that only mean something on POSIX systems (owners, modes, FIFOs,
// signals, limits set with setrlimit) skip there, saying so.
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// ---- Files ---------------------------------------------------------------------

// A file's bytes; empty if it cannot be read.
std::string readBytes(const std::filesystem::path& path);

// Makes `path` a file of exactly `bytes`; a test failure if it cannot. The
// folder it lies in must exist.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// The path of the UTF-8 `text`, on every system (on Windows a narrow
// string would be read in the ANSI code page).
std::filesystem::path utf8Path(std::string_view text);

// Windows only: sets the hidden attribute of `path`; false if it cannot.
bool setHiddenAttribute(const std::filesystem::path& path);

// Makes in `folder` the links to the folder `target` this system can
// make: a symbolic link, and on Windows a junction. Returns their names;
// a kind of link the system (such as Wine) cannot make is left out.
std::vector<std::string> makeFolderLinks(const std::filesystem::path& target, const std::filesystem::path& folder);

// What a program that holds a file open lets others do with it meanwhile:
// nothing, or read and write it but not delete or rename it (as office
// programs do).
enum class Sharing { kNone, kReadAndWrite };

// Windows only: opens the file `path` as another program that holds it
// open, sharing it as `sharing` says, until the pointer goes. Null, and a
// test failure, if it cannot.
std::shared_ptr<void> holdOpen(const std::filesystem::path& path, Sharing sharing);

// A fresh, empty folder under the system's temporary folder, named
// `prefix`-XXXXXX, removed again with all in it. It is open to all to read
// and enter (mode 755), so that a program run as another user can reach
// what the tests give it; folders in it that were closed, and on Windows
// read-only files, are opened again to be removed.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ScratchFolder(ScratchFolder&&) = delete;
  ScratchFolder& operator=(ScratchFolder&&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// ---- Running programs --------------------------------------------------------------

// A program to run, and how.
struct Command {
  std::filesystem::path binary{};
  std::vector<std::string> args{};         // after the program's name
  std::filesystem::path folder{};          // where it runs
  std::optional<std::string> input{};      // its standard input; without one, /dev/null
  std::vector<std::string> environment{};  // NAME=VALUE, added to the tests' own
  // Called in the child between fork and exec, in the folder, to limit or
  // change what the program may do. Only async-signal-safe calls are
  // allowed there, so all it needs is made before; false if it failed,
  // and the child then exits with 127 before the program starts. POSIX
  // only: on Windows a command with one is a test failure.
  std::function<bool()> prepareChild{};
  // How long the program may run before it is killed; without one, as
  // long as it takes.
  std::optional<std::chrono::milliseconds> timeout{};
};

// How a run ended.
struct Outcome {
  int status = -1;  // the exit status, or -1 if the program did not exit
  int signal = 0;   // the signal that ended it, or 0 (on Windows, 9 if it was killed)
  std::string out;
  std::string err;
  bool timedOut = false;  // killed for running longer than Command::timeout
  long peakKib = 0;       // its peak resident memory

  // True once the program was waited for to its end: it exited, or a
  // signal ended it.
  bool ended() const { return status >= 0 || signal != 0; }
};

// A program started by startProgram: its outputs are caught in pipes that
// are read only by wait(), so one that writes more than a pipe holds stops
// until then. If wait() is never called, the program is killed and waited
// for when its Process goes.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The program's process id, or -1 if it could not be started or was
  // waited for already.
  pid_t pid() const { return pid_; }

  // Ends the program at once, as SIGKILL does.
  void kill();

  // Reads the program's outputs to their end, while it runs, and waits for
  // it; kills it if it runs past its time.
  Outcome wait();

 private:
  friend Process startProgram(const Command& command);

  void close();

  pid_t pid_ = -1;
#ifdef _WIN32
  void* process_ = nullptr;  // its handle, and the read ends of its standard output and error
  void* out_ = nullptr;
  void* err_ = nullptr;
#else
  int out_ = -1;  // the read ends of its standard output and error
  int err_ = -1;
#endif
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// Starts the program of `command`; a test failure, and a Process without a
// pid, if it cannot be started.
Process startProgram(const Command& command);

// Runs the program of `command` to its end and returns how it ended.
Outcome runProgram(const Command& command);

// True if the shell finds the command `name` (such as patch or setfacl),
// which some cases need beside the programs under test.
bool haveCommand(const std::string& name);

// A Command::prepareChild that limits the program's address space to
// `bytes`. POSIX only.
std::function<bool()> limitAddressSpace(std::size_t bytes);

// A Command::prepareChild that makes the program's standard output a full
// disk (/dev/full). POSIX only.
std::function<bool()> standardOutputToAFullDisk();

// A Command::prepareChild that lets the program's user have one process
// and so no second thread. Root may start processes past any limit, so a
// run by root is nobody's. POSIX only.
std::function<bool()> limitToOneProcess();
