// Helpers shared by the tests that run the built programs, on Windows:
// scratch folders, and running a program with CreateProcessW, its outputs
// read through pipes on threads of their own.
#include <gtest/gtest.h>
#include <windows.h>
// psapi.h needs windows.h before it.
#include <psapi.h>

#include <algorithm>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// ---- Files ---------------------------------------------------------------------

std::shared_ptr<void> holdOpen(const fs::path& path, Sharing sharing) {
  const DWORD share = sharing == Sharing::kNone ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot hold " << path << ": error " << GetLastError();
    return nullptr;
  }
  return {file, CloseHandle};
}

bool setHiddenAttribute(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::vector<std::string> makeFolderLinks(const fs::path& target, const fs::path& folder) {
  std::vector<std::string> made;
  std::error_code error;
  fs::create_directory_symlink(target, folder / "link", error);
  if (!error) made.emplace_back("link");
  // A junction: made by cmd's mklink, which Windows has, and Wine 8 cannot.
  const std::wstring command =
      L"cmd /c mklink /j \"" + (folder / "junction").wstring() + L"\" \"" + target.wstring() + L"\" >NUL 2>NUL";
  if (_wsystem(command.c_str()) == 0 && fs::exists(folder / "junction")) made.emplace_back("junction");
  return made;
}

// ---- Scratch folders -------------------------------------------------------------

namespace {

// Clears the read-only attribute of everything under `root`, so that all
// can be removed.
void makeRemovable(const fs::path& root) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(random()));
    if (CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
      path_ = candidate;
      return;
    }
  }
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                          "cannot make a folder for " + std::string(prefix));
}

ScratchFolder::~ScratchFolder() {
  makeRemovable(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// ---- Running programs --------------------------------------------------------------

namespace {

// The exit code of a program the tests ended, as SIGKILL would have.
constexpr UINT kKilled = 0xDEAD;

// `text`, UTF-8 as the tests write it, for a wide-character call.
std::wstring wide(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())).wstring(); }

void closeIfOpen(void*& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// `argument` quoted for a command line, as CommandLineToArgvW and the C
// runtime read it back: in quotes if it has blanks or quotes or is empty,
// with a quote and the backslashes before one doubled.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  result.append(2 * backslashes, L'\\');
  return result + L"\"";
}

// The environment block for the program: the tests' own, with `added`
// (NAME=VALUE) after it.
std::wstring environmentBlock(const std::vector<std::string>& added) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* variable = own; *variable != L'\0'; variable += wcslen(variable) + 1) {
    block.append(variable).push_back(L'\0');
  }
  FreeEnvironmentStringsW(own);
  for (const std::string& variable : added) block.append(wide(variable)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// What the program's standard input reads: a file holding the command's
// input, or NUL; inheritable. The file is deleted once it is closed.
HANDLE openInput(const Command& command, const fs::path& folder) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!command.input) {
    return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  }
  std::random_device random;
  const fs::path path = folder / ("stdin-" + std::to_string(random()));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  std::string_view left = *command.input;
  while (!left.empty()) {
    DWORD wrote = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(left.size(), std::size_t{1} << 30));
    if (WriteFile(file, left.data(), size, &wrote, nullptr) == 0) {
      CloseHandle(file);
      return INVALID_HANDLE_VALUE;
    }
    left.remove_prefix(wrote);
  }
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return file;
}

// Reads all of `pipe` into `sink`.
void drain(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) sink.append(buffer, got);
}

}  // namespace

Process startProgram(const Command& command) {
  Process process;
  if (command.prepareChild) {
    ADD_FAILURE() << "Command::prepareChild is for POSIX systems only";
    return process;
  }
  std::wstring commandLine = quoted(fs::absolute(command.binary).wstring());
  for (const std::string& arg : command.args) commandLine += L" " + quoted(wide(arg));
  std::wstring environment = environmentBlock(command.environment);

  HANDLE input = openInput(command, fs::temp_directory_path());
  if (input == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "standard input for " << command.binary << ": error " << GetLastError();
    return process;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  HANDLE errRead = nullptr;
  HANDLE errWrite = nullptr;
  if (CreatePipe(&outRead, &outWrite, &inherit, 0) == 0 || CreatePipe(&errRead, &errWrite, &inherit, 0) == 0) {
    ADD_FAILURE() << "CreatePipe: error " << GetLastError();
    for (void** handle : {&input, &outRead, &outWrite, &errRead, &errWrite}) closeIfOpen(*handle);
    return process;
  }
  // The tests' ends stay with the tests.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  // The program gets no console: Wine would start a console host for it,
  // which may outlive a program killed early, holding the pipes' ends. It
  // inherits every inheritable handle: Wine 8 now and then hangs starting
  // a program given a list of the handles to inherit. A program started
  // meanwhile on another thread may so hold an end of this one's pipes,
  // and make wait() wait for it too.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION started{};
  const std::wstring folder = command.folder.wstring();
  // Wine now and then fails to start a program with an internal error
  // that the next try does not meet; Windows itself does not.
  BOOL ok = FALSE;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5 && ok == 0; ++attempt) {
    ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(),
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started);
    startError = ok != 0 ? 0 : GetLastError();
    if (startError != ERROR_INTERNAL_ERROR) break;
    Sleep(50);
  }
  for (void** handle : {&input, &outWrite, &errWrite}) closeIfOpen(*handle);
  if (ok == 0) {
    ADD_FAILURE() << "CreateProcessW " << command.binary << ": error " << startError;
    closeIfOpen(outRead);
    closeIfOpen(errRead);
    return process;
  }
  CloseHandle(started.hThread);
  process.pid_ = static_cast<pid_t>(started.dwProcessId);
  process.process_ = started.hProcess;
  process.out_ = outRead;
  process.err_ = errRead;
  if (command.timeout) process.deadline_ = Clock::now() + *command.timeout;
  return process;
}

Outcome Process::wait() {
  Outcome outcome;
  if (process_ == nullptr) return outcome;
  // Both outputs are read as they come, so that neither pipe fills up.
  std::thread outReader(drain, out_, std::ref(outcome.out));
  std::thread errReader(drain, err_, std::ref(outcome.err));
  DWORD waitFor = INFINITE;
  if (deadline_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
    waitFor = static_cast<DWORD>(std::max<long long>(left, 0));
  }
  if (WaitForSingleObject(process_, waitFor) == WAIT_TIMEOUT) {
    outcome.timedOut = true;
    kill();
    WaitForSingleObject(process_, INFINITE);
  }
  outReader.join();
  errReader.join();
  closeIfOpen(out_);
  closeIfOpen(err_);

  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  if (outcome.timedOut || code == kKilled) {
    outcome.signal = 9;
  } else {
    outcome.status = static_cast<int>(code);
  }
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process_, &memory, sizeof memory) != 0) {
    outcome.peakKib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  closeIfOpen(process_);
  pid_ = -1;
  return outcome;
}

void Process::kill() {
  if (process_ != nullptr) TerminateProcess(process_, kKilled);
}

void Process::close() {
  if (process_ != nullptr) {
    kill();
    WaitForSingleObject(process_, INFINITE);
  }
  closeIfOpen(out_);
  closeIfOpen(err_);
  closeIfOpen(process_);
  pid_ = -1;
  deadline_.reset();
}

Process::~Process() { close(); }

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      process_(std::exchange(other.process_, nullptr)),
      out_(std::exchange(other.out_, nullptr)),
      err_(std::exchange(other.err_, nullptr)),
      deadline_(std::exchange(other.deadline_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    close();
    pid_ = std::exchange(other.pid_, -1);
    process_ = std::exchange(other.process_, nullptr);
    out_ = std::exchange(other.out_, nullptr);
    err_ = std::exchange(other.err_, nullptr);
    deadline_ = std::exchange(other.deadline_, std::nullopt);
  }
  return *this;
}

std::function<bool()> limitAddressSpace(std::size_t /*bytes*/) {
  return [] {
    ADD_FAILURE() << "address-space limits are set with setrlimit, on POSIX systems only";
    return false;
  };
}

std::function<bool()> standardOutputToAFullDisk() {
  return [] {
    ADD_FAILURE() << "a full disk to write to is POSIX's /dev/full";
    return false;
  };
}

std::function<bool()> limitToOneProcess() {
  return [] {
    ADD_FAILURE() << "limits on processes are set with setrlimit, on POSIX systems only";
    return false;
  };
}
