// vbfmt -i run on trees of files in scratch folders: however a run ends
// (killed at any moment, out of room, refused by permissions, given a file
// it cannot handle), every file is either as it was or wholly formatted,
// keeps its mode and owner, and no temporary file is left behind.
#include <fcntl.h>
#include <fnmatch.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "generator.h"
#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// Another user, and a group that nobody is in too when the tests make it
// run vbfmt, as for a tree that developers share.
constexpr uid_t kColleague = 4321;
constexpr gid_t kSharedGroup = 4322;

bool runningAsRoot() { return geteuid() == 0; }

// ---- Files ----------------------------------------------------------------------

// Writes a file, creating the folders it lies in.
void makeFile(const fs::path& path, std::string_view bytes, mode_t mode = 0644) {
  fs::create_directories(path.parent_path());
  writeBytes(path, bytes);
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

// A file's extended attributes, access control lists included, by name.
using Attributes = std::map<std::string, std::string>;

Attributes attributesOf(const fs::path& path) {
  Attributes attributes;
  std::string names(65536, '\0');
  const ssize_t size = llistxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(size, 0) << path << ": " << std::strerror(errno);
  names.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    EXPECT_GE(length, 0) << path << ": " << name;
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    attributes[name] = value;
  }
  return attributes;
}

// A file's inode flags (chattr's), or -1 where its filesystem has none.
int inodeFlagsOf(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int flags = -1;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) close(fd);
  return flags;
}

// True if `name` is that of one of vbfmt's temporary files.
bool isTemporaryName(const std::string& name) { return fnmatch(".*.vbfmt-*", name.c_str(), 0) == 0; }

// Gives everything under `root` to `owner`, leaving the modes as they are.
void chownTree(const fs::path& root, uid_t owner, gid_t group) {
  ASSERT_EQ(lchown(root.c_str(), owner, group), 0) << root;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const mode_t mode = statOf(entry.path()).st_mode;
    ASSERT_EQ(lchown(entry.path().c_str(), owner, group), 0) << entry.path();
    // Giving a file away clears its set-ID bits.
    if (!S_ISLNK(mode)) {
      ASSERT_EQ(chmod(entry.path().c_str(), mode & 07777), 0) << entry.path();
    }
  }
}

// What is at one path: enough to tell whether anything about it changed.
struct Entry {
  char type = '?';  // 'f' file, 'd' folder, 'l' symbolic link, 'p' FIFO
  mode_t mode = 0;  // permission and set-ID bits
  uid_t owner = 0;
  gid_t group = 0;
  std::string bytes;         // a file's bytes, a link's target
  long long modifiedNs = 0;  // a file's
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << entry.type << " " << std::oct << entry.mode << std::dec << " " << entry.owner << ":" << entry.group << " "
       << entry.bytes.size() << " bytes \"" << entry.bytes.substr(0, 40) << (entry.bytes.size() > 40 ? "...\"" : "\"")
       << " @" << entry.modifiedNs;
}

// Everything under a folder, by path relative to it.
using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot(const fs::path& root) {
  Snapshot entries;
  for (const fs::directory_entry& item :
       fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
    const struct stat info = statOf(item.path());
    Entry entry;
    entry.mode = info.st_mode & 07777;
    entry.owner = info.st_uid;
    entry.group = info.st_gid;
    if (S_ISREG(info.st_mode)) {
      entry.type = 'f';
      entry.bytes = readBytes(item.path());
      entry.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    } else if (S_ISDIR(info.st_mode)) {
      entry.type = 'd';
    } else if (S_ISLNK(info.st_mode)) {
      entry.type = 'l';
      entry.bytes = fs::read_symlink(item.path()).string();
    } else if (S_ISFIFO(info.st_mode)) {
      entry.type = 'p';
    }
    entries[item.path().lexically_relative(root).string()] = entry;
  }
  return entries;
}

// The temporary files of vbfmt anywhere under `root`.
std::vector<fs::path> temporariesUnder(const fs::path& root) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (isTemporaryName(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

// ---- Running vbfmt ------------------------------------------------------------

struct RunOptions {
  bool unprivileged = false;                // as nobody, in nogroup and kSharedGroup, if the tests run as root
  rlim_t fileSizeLimit = RLIM_INFINITY;     // RLIMIT_FSIZE
  std::chrono::milliseconds timeout = 60s;  // then it is killed
};

// The run of vbfmt with `args` in `folder`, with standard input empty.
Command vbfmtCommand(const fs::path& folder, const std::vector<std::string>& args, const RunOptions& options = {}) {
  Command command{.binary = VBFMT_BINARY, .args = args, .folder = folder, .timeout = options.timeout};
  const rlim_t fileSizeLimit = options.fileSizeLimit;
  // The child becomes nobody once in the folder, so that nobody needs no
  // access to the folders above it.
  const bool dropPrivileges = options.unprivileged && runningAsRoot();
  command.prepareChild = [fileSizeLimit, dropPrivileges] {
    if (fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    }
    const std::array<gid_t, 1> groups{kSharedGroup};
    return !dropPrivileges ||
           (setgroups(groups.size(), groups.data()) == 0 && setgid(kNogroup) == 0 && setuid(kNobody) == 0);
  };
  return command;
}

// Runs vbfmt with `args` in `folder` to its end and returns what it did.
Outcome runVbfmt(const fs::path& folder, const std::vector<std::string>& args, const RunOptions& options = {}) {
  return runProgram(vbfmtCommand(folder, args, options));
}

// ---- Generated modules ------------------------------------------------------------

// splitmix64: the same numbers from a seed with any compiler and library,
// so that a seed always gives the same tree and the same kill times.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }
};

enum class LineEnds { kCrLf, kLf, kMixed };

// Statements of a body; one continues on the next line.
constexpr std::array<std::string_view, 16> kStatements = {
    "x = x + 1",
    "total = total + price * qty",
    "Debug.Print \"It's done\"",
    "MsgBox \"Can't open the file\", vbExclamation",
    "Call LogError(Err.Number, \"Save\")",
    "' check the input first",
    "rs.MoveNext",
    "Set rs = Nothing",
    "buffer = buffer & \"Caf\xE9 cr\xE8me\"",
    "If count > 0 Then count = count - 1",
    "Dim i As Long",
    "On Error Resume Next",
    "ReDim Preserve items(count)",
    "",
    "lstItems.AddItem customerName  ' one more",
    "result = Format$(total, \"0.00\") & _",
};

// Writes a module line by line, indented anyhow: now as it should be, now
// too little or too much, with spaces or tabs.
class ModuleWriter {
 public:
  ModuleWriter(Random& random, LineEnds ends) : random_(random), ends_(ends) {}

  void line(int level, std::string_view code) {
    constexpr std::array<std::string_view, 7> kWrong = {"", " ", "  ", "\t", "\t\t", "      ", "          "};
    if (!code.empty() || random_.chance(20)) {
      if (random_.chance(40)) {
        text_.append(4 * static_cast<std::size_t>(level), ' ');
      } else {
        text_.append(random_.pick(kWrong));
      }
    }
    text_.append(code);
    if (!code.ends_with('_') && random_.chance(10)) text_.append(random_.chance(50) ? " " : "\t  ");
    const bool crlf = ends_ == LineEnds::kCrLf || (ends_ == LineEnds::kMixed && random_.chance(50));
    text_.append(crlf ? "\r\n" : "\n");
  }

  void statement(int level) {
    const std::string_view code = random_.pick(kStatements);
    line(level, code);
    if (code.ends_with('_')) line(level + 1, "\" items\"");
  }

  void body(int level, int depth) {
    const std::size_t count = 1 + random_.below(4);
    for (std::size_t i = 0; i < count; ++i) {
      if (depth > 0 && random_.chance(40)) {
        block(level, depth - 1);
      } else {
        statement(level);
      }
    }
  }

  void block(int level, int depth) {
    switch (random_.below(7)) {
      case 0:
        line(level, "If total > 0 Then");
        body(level + 1, depth);
        if (random_.chance(40)) {
          line(level, "ElseIf total < 0 Then");
          body(level + 1, depth);
        }
        if (random_.chance(50)) {
          line(level, "Else");
          body(level + 1, depth);
        }
        line(level, "End If");
        break;
      case 1:
        line(level, random_.chance(50) ? "For i = 1 To 10" : "For Each item In items");
        body(level + 1, depth);
        line(level, random_.chance(50) ? "Next" : "Next i");
        break;
      case 2:
        line(level, "Do While i < 10");
        body(level + 1, depth);
        line(level, "Loop");
        break;
      case 3:
        line(level, "While Not rs.EOF");
        body(level + 1, depth);
        line(level, "Wend");
        break;
      case 4:
        line(level, "Select Case qty");
        line(level, "Case 0");
        body(level + 1, depth);
        line(level, "Case 1 To 5");
        body(level + 1, depth);
        line(level, "Case Else");
        body(level + 1, depth);
        line(level, "End Select");
        break;
      case 5:
        line(level, "With lstItems");
        line(level + 1, ".AddItem \"x\"");
        body(level + 1, depth);
        line(level, "End With");
        break;
      default:
        line(level, "#If Win64 Then");
        statement(level);
        line(level, "#Else");
        statement(level);
        line(level, "#End If");
        break;
    }
  }

  void procedure(std::size_t number) {
    const std::string n = std::to_string(number);
    switch (random_.below(4)) {
      case 0:
        line(0, "Private Sub Proc" + n + "(ByVal a As Long)");
        body(1, 3);
        line(0, "End Sub");
        break;
      case 1:
        line(0, "Public Function Calc" + n + "(ByVal a As Long, _");
        line(1, "ByVal b As Long) As Long");
        body(1, 2);
        line(1, "Calc" + n + " = a + b");
        line(0, "End Function");
        break;
      case 2:
        line(0, "Public Property Get Value" + n + "() As String");
        body(1, 1);
        line(0, "End Property");
        break;
      default:
        line(0, "Sub Main" + n + "()");
        line(1, "x = 1");
        line(0, "End Sub");
        break;
    }
    if (random_.chance(70)) line(0, "");
  }

  void procedures(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) procedure(i);
  }

  // The text, without its last line end now and then.
  std::string take() {
    if (random_.chance(5)) {
      while (!text_.empty() && (text_.back() == '\n' || text_.back() == '\r')) text_.pop_back();
    }
    return std::move(text_);
  }

  void append(std::string_view text) { text_.append(text); }

 private:
  Random& random_;
  LineEnds ends_;
  std::string text_;
};

// What the files of the tree hold: the shape of the `index`th file, and
// its extension.
enum class Shape { kTiny, kModule, kClass, kForm, kDeclarations, kCommentsOnly, kEmpty, kLarge };

Shape shapeOf(std::size_t index) {
  if (index % 97 == 5) return Shape::kEmpty;
  if (index % 41 == 7) return Shape::kLarge;
  constexpr std::array<Shape, 10> kShapes = {Shape::kTiny,         Shape::kModule, Shape::kModule,       Shape::kClass,
                                             Shape::kForm,         Shape::kModule, Shape::kDeclarations, Shape::kModule,
                                             Shape::kCommentsOnly, Shape::kClass};
  return kShapes[index % kShapes.size()];
}

std::string extensionOf(Shape shape, std::size_t index) {
  switch (shape) {
    case Shape::kClass:
      return index % 3 == 0 ? ".Cls" : ".cls";
    case Shape::kForm:
      return index % 2 == 0 ? ".frm" : ".ctl";
    default: {
      constexpr std::array<std::string_view, 8> kOthers = {".bas", ".bas", ".BAS", ".bas",
                                                           ".dsr", ".dob", ".pag", ".bas"};
      return std::string(kOthers[index % kOthers.size()]);
    }
  }
}

// A module of the given shape: a few lines to some tens of kilobytes.
std::string makeModule(Random& random, Shape shape, std::size_t index) {
  const std::size_t roll = random.below(100);
  const LineEnds ends = roll < 50 ? LineEnds::kCrLf : roll < 95 ? LineEnds::kLf : LineEnds::kMixed;
  ModuleWriter writer(random, ends);
  const std::string name = "Unit" + std::to_string(index);
  switch (shape) {
    case Shape::kTiny:
      writer.line(0, "Sub Main()");
      writer.line(1, "x = 1");
      writer.line(0, "End Sub");
      break;
    case Shape::kModule:
      writer.line(0, "Attribute VB_Name = \"" + name + "\"");
      writer.line(0, "Option Explicit");
      writer.line(0, "");
      writer.procedures(1 + random.below(random.chance(20) ? 30 : 6));
      break;
    case Shape::kClass:
      writer.line(0, "VERSION 1.0 CLASS");
      writer.line(0, "BEGIN");
      writer.line(0, "  MultiUse = -1  'True");
      writer.line(0, "END");
      writer.line(0, "Attribute VB_Name = \"" + name + "\"");
      writer.line(0, "Attribute VB_Exposed = False");
      writer.line(0, "Option Explicit");
      writer.line(0, "Private mValue As String");
      writer.procedures(1 + random.below(5));
      break;
    case Shape::kForm:
      writer.line(0, "VERSION 5.00");
      writer.line(0, "Begin VB.Form frm" + name);
      writer.line(0, "   Caption         =   \"Orders\"");
      writer.line(0, "   Begin VB.CommandButton cmdOk");
      writer.line(0, "      Caption         =   \"OK\"");
      writer.line(0, "   End");
      writer.line(0, "End");
      writer.line(0, "Attribute VB_Name = \"frm" + name + "\"");
      writer.line(0, "Private Sub cmdOk_Click()");
      writer.body(1, 2);
      writer.line(0, "End Sub");
      writer.procedures(random.below(4));
      break;
    case Shape::kDeclarations:
      writer.line(0, "Option Explicit");
      writer.line(0, "Private Const MAX_ROWS As Long = 500");
      writer.line(0, "Public Type Point");
      writer.line(1, "X As Long");
      writer.line(1, "Y As Long");
      writer.line(0, "End Type");
      writer.line(0, "Public Enum Colour");
      writer.line(1, "Red = 1");
      writer.line(1, "Green");
      writer.line(0, "End Enum");
      writer.line(0, "#If VBA7 Then");
      writer.line(1, "Private Declare PtrSafe Function GetTickCount Lib \"kernel32\" () As Long");
      writer.line(0, "#Else");
      writer.line(1, "Private Declare Function GetTickCount Lib \"kernel32\" () As Long");
      writer.line(0, "#End If");
      break;
    case Shape::kCommentsOnly:
      writer.line(0, "' Nothing here yet.");
      writer.line(0, "");
      writer.line(1, "' Only comments and blank lines.");
      break;
    case Shape::kEmpty:
      return {};
    case Shape::kLarge:
      writer.append(generateModules(8192 + random.below(40000), random.next(), ends != LineEnds::kLf, true));
      break;
  }
  return writer.take();
}

// Modules that change when formatted, and how they come out.
const std::string kMain =
    "Attribute VB_Name = \"Main\"\r\nOption Explicit\r\n\r\nSub Main()\r\nDim i As Long\r\n  For i = 1 To 3\r\n"
    "If i > 1 Then   \r\n\t\tDebug.Print i\r\nEnd If\r\n      Next i\r\nEnd Sub\r\n";
const std::string kMainFormatted =
    "Attribute VB_Name = \"Main\"\r\nOption Explicit\r\n\r\nSub Main()\r\n    Dim i As Long\r\n    For i = 1 To 3\r\n"
    "        If i > 1 Then\r\n            Debug.Print i\r\n        End If\r\n    Next i\r\nEnd Sub\r\n";
const std::string kSimple = "Sub Main()\r\nx = 1\r\nEnd Sub\r\n";
const std::string kSimpleFormatted = "Sub Main()\r\n    x = 1\r\nEnd Sub\r\n";
const std::string kClass =
    "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"Orders\"\nPrivate mCount As Long\n\n"
    "Public Property Get Count() As Long\nCount = mCount\nEnd Property\n";
const std::string kClassFormatted =
    "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"Orders\"\nPrivate mCount As Long\n\n"
    "Public Property Get Count() As Long\n    Count = mCount\nEnd Property\n";

// ---- The kill test ---------------------------------------------------------------

// A file of the tree, in the two forms it may have.
struct TreeFile {
  fs::path path;
  std::string original;
  std::string formatted;  // the original, for a file vbfmt must not touch
  bool waiting = false;   // as it was, and still to be formatted
};

bool mayChange(const TreeFile& file) { return file.original != file.formatted; }

// Puts a file back as it was. Writing over the bytes it has, rather than
// truncating it first, spares ext4 flushing the file to disk on close.
void restore(TreeFile& file) {
  const int fd = open(file.path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << file.path << ": " << std::strerror(errno);
  const auto size = static_cast<ssize_t>(file.original.size());
  EXPECT_EQ(pwrite(fd, file.original.data(), file.original.size(), 0), size) << file.path;
  EXPECT_EQ(ftruncate(fd, size), 0) << file.path;
  close(fd);
  file.waiting = mayChange(file);
}

// Notes which files still wait to be formatted; fails if a file is in
// neither of its forms, or is gone, or lost its mode.
::testing::AssertionResult checkFiles(std::vector<TreeFile>& files) {
  for (TreeFile& file : files) {
    struct stat info {};
    if (lstat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 07777) != 0644) {
      return ::testing::AssertionFailure() << file.path << " is gone, or no longer a file of mode 644";
    }
    const std::string now = readBytes(file.path);
    file.waiting = now != file.formatted;
    if (file.waiting && now != file.original) {
      return ::testing::AssertionFailure()
             << file.path << " is neither as it was nor formatted: " << now.size() << " bytes, as it was "
             << file.original.size() << ", formatted " << file.formatted.size();
    }
  }
  return ::testing::AssertionSuccess();
}

std::size_t countWaiting(const std::vector<TreeFile>& files) {
  return static_cast<std::size_t>(
      std::count_if(files.begin(), files.end(), [](const TreeFile& file) { return file.waiting; }));
}

// Checks that the tree holds nothing but its files, its folders and
// temporary files of vbfmt, and counts the temporary files.
::testing::AssertionResult countTemporaries(const fs::path& tree, const std::set<fs::path>& known,
                                            std::size_t& temporaries) {
  temporaries = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
    if (known.contains(entry.path())) continue;
    if (!isTemporaryName(entry.path().filename().string())) {
      return ::testing::AssertionFailure() << "unexpected " << entry.path();
    }
    ++temporaries;
  }
  return ::testing::AssertionSuccess();
}

std::size_t environmentNumber(const char* name, std::size_t otherwise) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return otherwise;
  return static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

// vbfmt -i on a tree of generated files, killed again and again at random
// moments of its run: after every kill each file is either exactly as it
// was or exactly formatted, and a run to the end then formats them all
// and removes what the killed runs left behind. VBFMT_KILL_FILES and
// VBFMT_KILL_ROUNDS change the size of the tree and the number of kills.
TEST(InPlaceKillTest, EveryFileIsEitherAsItWasOrFormatted) {
  // The sanitizers make vbfmt several times slower: a smaller tree then,
  // for fewer rounds.
  const std::size_t fileCount = environmentNumber("VBFMT_KILL_FILES", kSanitized ? 150 : 1000);
  const std::size_t rounds = environmentNumber("VBFMT_KILL_ROUNDS", kSanitized ? 20 : 50);
  const Clock::time_point began = Clock::now();
  ScratchFolder scratch("vbfmt-files-test");
  const fs::path tree = scratch.path() / "tree";
  const fs::path copies = scratch.path() / "copies";
  Random random{20240611};

  // The tree: source files in several folders, and a few that vbfmt must
  // leave alone (in a hidden folder, or not named as source files).
  constexpr std::array<std::string_view, 8> kFolders = {
      "", "forms", "forms/dialogs", "classes", "modules/core", "modules/core/util", "modules/reports", "deep/a/b/c/d"};
  std::vector<TreeFile> files;
  for (std::size_t i = 0; i < fileCount; ++i) {
    const Shape shape = shapeOf(i);
    const fs::path folder = tree / kFolders[random.below(kFolders.size())];
    files.push_back(
        {folder / ("File" + std::to_string(i) + extensionOf(shape, i)), makeModule(random, shape, i), {}, false});
  }

  // Each file's formatted form, from vbfmt FILE on a copy of it, a few
  // files at once. A quarter of the files are formatted already.
  for (const TreeFile& file : files) makeFile(copies / file.path.filename(), file.original);
  std::vector<Outcome> outcomes(fileCount);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::clamp(std::thread::hardware_concurrency(), 2U, 8U); ++i) {
    workers.emplace_back([&] {
      for (std::size_t item = next++; item < fileCount; item = next++) {
        outcomes[item] = runVbfmt(copies, {files[item].path.filename().string()});
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < fileCount; ++i) {
    ASSERT_EQ(outcomes[i].status, 0) << files[i].path << "\n" << outcomes[i].err << files[i].original;
    ASSERT_EQ(outcomes[i].err, "") << files[i].path;
    files[i].formatted = std::move(outcomes[i].out);
    if (random.chance(25)) files[i].original = files[i].formatted;
  }
  fs::remove_all(copies);
  const Clock::duration expecting = Clock::now() - began;
  files.push_back({tree / ".hidden" / "Skipped.bas", kSimple, kSimple, false});
  files.push_back({tree / "modules" / "notes.txt", kSimple, kSimple, false});
  files.push_back({tree / "modules" / "Backup.bas.orig", kSimple, kSimple, false});

  std::set<fs::path> known{tree};
  std::size_t formattedAlready = 0;
  std::size_t bytes = 0;
  for (TreeFile& file : files) {
    makeFile(file.path, file.original);
    file.waiting = mayChange(file);
    for (fs::path folder = file.path.parent_path(); folder != tree; folder = folder.parent_path()) known.insert(folder);
    known.insert(file.path);
    if (!mayChange(file)) ++formattedAlready;
    bytes += file.original.size();
  }
  const std::vector<std::string> args = {"-i", "tree"};

  // How long a whole run takes, from fork to its end: the median of three.
  std::vector<Clock::duration> durations;
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point start = Clock::now();
    const Outcome outcome = runVbfmt(scratch.path(), args);
    durations.push_back(Clock::now() - start);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(checkFiles(files));
    ASSERT_EQ(countWaiting(files), 0U);
    for (TreeFile& file : files) {
      if (mayChange(file)) restore(file);
    }
  }
  std::sort(durations.begin(), durations.end());
  const Clock::duration runTime = durations[1];

  std::size_t killedMidRun = 0;     // some files rewritten, some not yet
  std::size_t killedBeforeAny = 0;  // none rewritten yet
  std::size_t killedAfterAll = 0;   // all rewritten, but not yet ended
  std::size_t finished = 0;         // ended before the kill
  std::size_t leftBehind = 0;       // rounds that left temporary files
  for (std::size_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t waitingBefore = countWaiting(files);
    const auto delay = runTime * static_cast<long>(random.below(1001)) / 1000;
    const Clock::time_point start = Clock::now();
    Process vbfmt = startProgram(vbfmtCommand(scratch.path(), args));
    ASSERT_GT(vbfmt.pid(), 0);
    std::this_thread::sleep_until(start + delay);
    kill(vbfmt.pid(), SIGKILL);
    const Outcome result = vbfmt.wait();
    ASSERT_TRUE(result.ended()) << "not waited for";

    ASSERT_TRUE(checkFiles(files));
    std::size_t temporaries = 0;
    ASSERT_TRUE(countTemporaries(tree, known, temporaries));
    if (temporaries > 0) ++leftBehind;
    const std::size_t waiting = countWaiting(files);
    if (result.signal == 0) {  // it ended before the kill
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(waiting, 0U);
      ++finished;
    } else if (waiting == waitingBefore) {
      ++killedBeforeAny;
    } else if (waiting == 0) {
      ++killedAfterAll;
    } else {
      ++killedMidRun;
    }

    // Most files go back to what they were, so that the next run has
    // about as much to do as the one that was timed.
    for (TreeFile& file : files) {
      if (!file.waiting && mayChange(file) && random.chance(75)) restore(file);
    }
  }

  // A run to the end formats everything and leaves nothing behind.
  const Outcome outcome = runVbfmt(scratch.path(), args);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  for (const TreeFile& file : files) {
    EXPECT_EQ(readBytes(file.path), file.formatted) << file.path;
    EXPECT_EQ(statOf(file.path).st_mode & 07777, 0644U) << file.path;
  }
  EXPECT_EQ(temporariesUnder(tree), std::vector<fs::path>{});
  std::size_t temporaries = 0;
  EXPECT_TRUE(countTemporaries(tree, known, temporaries));

  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::cout << "kill test: " << files.size() << " files (" << formattedAlready << " needing no change, " << bytes
            << " bytes, formatted one by one in " << ms(expecting) << " ms), a run takes " << ms(runTime) << " ms; "
            << rounds << " rounds: " << killedMidRun << " killed mid-run, " << killedBeforeAny
            << " before any file was rewritten, " << killedAfterAll << " after the last, " << finished
            << " ended first; " << leftBehind << " left temporary files; whole test " << ms(Clock::now() - began)
            << " ms\n";
  RecordProperty("rounds", static_cast<int>(rounds));
  RecordProperty("killed_mid_run", static_cast<int>(killedMidRun));
  RecordProperty("run_ms", static_cast<int>(ms(runTime)));
  // Without a single kill between two rewrites, the test proved nothing.
  EXPECT_GT(killedMidRun, 0U);
}

// ---- Single cases -------------------------------------------------------------------

// A module of `lines` statements in one Sub, and that formatted.
std::string longModule(std::size_t lines, bool formatted) {
  std::string text = "Sub Main()\n";
  for (std::size_t i = 0; i < lines; ++i) text += formatted ? "    x = 1\n" : "x = 1\n";
  return text + "End Sub\n";
}

// A time long past, for files that must not be touched.
constexpr timespec kLongAgo{1000000000, 123456789};

void setModified(const fs::path& path, timespec when) {
  const std::array<timespec, 2> times{when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << path;
}

class InPlaceSafetyTest : public ::testing::Test {
 protected:
  // A fresh folder for one case of a table.
  fs::path caseFolder(const std::string& name) {
    fs::path folder = scratch_.path() / name;
    fs::create_directories(folder);
    return folder;
  }

  ScratchFolder scratch_{"vbfmt-files-test"};
};

// Files that change, with their formatted forms, around each fault.
struct GoodFile {
  std::string path;
  std::string original;
  std::string formatted;
};

std::vector<GoodFile> goodFiles() {
  return {{"tree/Main.bas", kMain, kMainFormatted},
          {"tree/sub/Simple.bas", kSimple, kSimpleFormatted},
          {"tree/sub/deeper/Orders.cls", kClass, kClassFormatted},
          {"tree/zzz/Last.frm", kSimple, kSimpleFormatted},
          {"tree/Done.bas", kSimpleFormatted, kSimpleFormatted},
          {"tree/notes.txt", kSimple, kSimple}};
}

// One thing vbfmt cannot do, among files it can.
struct Fault {
  const char* what;
  void (*make)(const fs::path& folder);  // makes the fault in the case's folder
  std::vector<std::string> operands;     // before "tree"
  std::string path;                      // as its message names it
  std::string reason;                    // a pattern the rest of its message matches
  bool unprivileged = false;             // run as nobody
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool rootMakesFault = false;  // what `make` makes stays root's, run as nobody: only as root
  const char* tool = nullptr;   // a command `make` runs; the case is not tried where it is missing
};

// Runs `command` in a shell; a test failure if it fails.
void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// `path` in single quotes, for a shell.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A module of kSimple's lines in UTF-16LE after its byte order mark, one
// of whose comments holds U+200A: 0A 20 in UTF-16LE, a line end and a
// blank to one who reads bytes.
const std::string kUtf16 = [] {
  const std::u16string text = u"Sub Main()\r\nx = 1 ' \u200A \u0A09\r\nEnd Sub\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFFU));
    bytes.push_back(static_cast<char>(c >> 8U));
  }
  return bytes;
}();

// Each fault gives one message and exit status 2, leaves its file as it
// was, and does not keep the other files from being formatted; nothing is
// left behind.
TEST_F(InPlaceSafetyTest, FaultsLeaveFilesAsTheyWereAndStopNothingElse) {
  const std::vector<Fault> faults = {
      {"read-only file",
       [](const fs::path& folder) { makeFile(folder / "tree/sub/ReadOnly.bas", kSimple, 0444); },
       {},
       "tree/sub/ReadOnly.bas",
       "^read-only file; left unchanged$"},
      {"read-only file named",
       [](const fs::path& folder) { makeFile(folder / "ReadOnly.bas", kMain, 0444); },
       {"ReadOnly.bas"},
       "ReadOnly.bas",
       "^read-only file; left unchanged$"},
      {"folder without write permission",
       [](const fs::path& folder) {
         makeFile(folder / "tree/locked/Locked.bas", kSimple);
         ASSERT_EQ(chmod((folder / "tree/locked").c_str(), 0555), 0);
       },
       {},
       "tree/locked/Locked.bas",
       "^cannot create a file in (.*/)?tree/locked: Permission denied$",
       true},
      {"folder that cannot be read",
       [](const fs::path& folder) {
         makeFile(folder / "tree/closed/Hidden.bas", kSimple);
         ASSERT_EQ(chmod((folder / "tree/closed").c_str(), 0), 0);
       },
       {},
       "tree/closed",
       "^Permission denied$",
       true},
      {"file size limit below the formatted size",
       [](const fs::path& folder) { makeFile(folder / "tree/sub/Big.bas", longModule(1000, false)); },
       {},
       "tree/sub/Big.bas",
       "^File too large$",
       false,
       8192},
      {"missing file named", [](const fs::path&) {}, {"Missing.bas"}, "Missing.bas", "^No such file or directory$"},
      {"dangling symbolic link named",
       [](const fs::path& folder) { fs::create_symlink("Nowhere.bas", folder / "Dangling.bas"); },
       {"Dangling.bas"},
       "Dangling.bas",
       "^No such file or directory$"},
      {"symbolic link to itself named",
       [](const fs::path& folder) { fs::create_symlink("Loop.bas", folder / "Loop.bas"); },
       {"Loop.bas"},
       "Loop.bas",
       "^Too many levels of symbolic links$"},
      {"FIFO named",
       [](const fs::path& folder) { ASSERT_EQ(mkfifo((folder / "Pipe.bas").c_str(), 0644), 0); },
       {"Pipe.bas"},
       "Pipe.bas",
       "^not a regular file$"},
      {"FIFO in the tree",
       [](const fs::path& folder) { ASSERT_EQ(mkfifo((folder / "tree/sub/Pipe.frm").c_str(), 0644), 0); },
       {},
       "tree/sub/Pipe.frm",
       "^not a regular file$"},
      {"device named", [](const fs::path&) {}, {"/dev/null"}, "/dev/null", "^not a regular file$"},
      {"UTF-16 file",
       [](const fs::path& folder) { makeFile(folder / "tree/sub/Wide.bas", kUtf16); },
       {},
       "tree/sub/Wide.bas",
       "^UTF-16LE text, by its byte order mark; vbfmt formats only 8-bit text and UTF-8$"},
      {"UTF-16 file without a byte order mark",
       [](const fs::path& folder) { makeFile(folder / "tree/sub/Bare.bas", kUtf16.substr(2)); },
       {},
       "tree/sub/Bare.bas",
       "^UTF-16LE text, by the NUL bytes in its characters; vbfmt formats only 8-bit text and UTF-8$"},
      {"UTF-32 file named",
       [](const fs::path& folder) { makeFile(folder / "Wide.cls", std::string("\0\0\xFE\xFF\0\0\0S", 8)); },
       {"Wide.cls"},
       "Wide.cls",
       "^UTF-32BE text"},
      {"file that nobody may not write, in a folder nobody may",
       [](const fs::path& folder) { makeFile(folder / "tree/sub/Theirs.bas", kSimple, 0644); },
       {},
       "tree/sub/Theirs.bas",
       "^Permission denied; left unchanged$",
       true,
       RLIM_INFINITY,
       true},
      {"file whose access control list keeps nobody from writing it",
       [](const fs::path& folder) {
         const fs::path path = folder / "tree/sub/Denied.bas";
         makeFile(path, kSimple, 0666);
         shell("setfacl -m g:" + std::to_string(kSharedGroup) + ":r " + quoted(path));
       },
       {},
       "tree/sub/Denied.bas",
       "^Permission denied; left unchanged$",
       true,
       RLIM_INFINITY,
       true,
       "setfacl"},
      {"file whose group nobody may not give a file",
       [](const fs::path& folder) {
         const fs::path path = folder / "tree/sub/Group.bas";
         makeFile(path, kSimple, 0664);
         ASSERT_EQ(chown(path.c_str(), kNobody, 0), 0);
       },
       {},
       "tree/sub/Group.bas",
       "^cannot give the new file its group \\(Operation not permitted\\); left unchanged$",
       true,
       RLIM_INFINITY,
       true},
      {"file of another user that nobody may write, by its group",
       [](const fs::path& folder) {
         const fs::path path = folder / "tree/sub/Colleague.bas";
         makeFile(path, kSimple);
         ASSERT_EQ(chown(path.c_str(), kColleague, kSharedGroup), 0);
         ASSERT_EQ(chmod(path.c_str(), 0664), 0);
       },
       {},
       "tree/sub/Colleague.bas",
       "^cannot give the new file its owner \\(Operation not permitted\\); left unchanged$",
       true,
       RLIM_INFINITY,
       true},
      {"file of another user, mode 600, that an access control list lets nobody write, in a set-group-ID folder",
       [](const fs::path& folder) {
         const fs::path path = folder / "tree/shared/Granted.bas";
         makeFile(path, kSimple);
         ASSERT_EQ(chown((folder / "tree/shared").c_str(), kColleague, kSharedGroup), 0);
         ASSERT_EQ(chmod((folder / "tree/shared").c_str(), 02777), 0);
         ASSERT_EQ(chown(path.c_str(), kColleague, kSharedGroup), 0);
         ASSERT_EQ(chmod(path.c_str(), 0600), 0);
         shell("setfacl -m u:" + std::to_string(kNobody) + ":rw " + quoted(path));
       },
       {},
       "tree/shared/Granted.bas",
       "^cannot give the new file its owner \\(Operation not permitted\\); left unchanged$",
       true,
       RLIM_INFINITY,
       true,
       "setfacl"},
      {"file with an attribute nobody may not set",
       [](const fs::path& folder) {
         const fs::path path = folder / "tree/sub/Capable.bas";
         makeFile(path, kSimple, 0644);
         ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
         shell("setfattr -n security.capability -v 0x0000000200000000000000000000000000000000 " + quoted(path));
       },
       {},
       "tree/sub/Capable.bas",
       "^cannot carry its extended attribute security.capability over to the new file \\(Operation not "
       "permitted\\); left unchanged$",
       true,
       RLIM_INFINITY,
       true,
       "setfattr"},
      {"file with a second hard link outside the tree",
       [](const fs::path& folder) {
         makeFile(folder / "tree/sub/Linked.bas", kSimple);
         fs::create_hard_link(folder / "tree/sub/Linked.bas", folder / "Elsewhere.bas");
       },
       {},
       "tree/sub/Linked.bas",
       "^one of 2 hard links to one file; left unchanged, as replacing it would part them$"},
      {"FIFO named .editorconfig",
       [](const fs::path& folder) {
         makeFile(folder / "tree/conf/Conf.bas", kSimple);
         ASSERT_EQ(mkfifo((folder / "tree/conf/.editorconfig").c_str(), 0644), 0);
       },
       {},
       "tree/conf/Conf.bas",
       "^/.*/tree/conf/\\.editorconfig: not a regular file$"},
      {".editorconfig that links to a file of /proc that never ends",
       [](const fs::path& folder) {
         makeFile(folder / "tree/conf/Conf.bas", kSimple);
         fs::create_symlink("/proc/self/pagemap", folder / "tree/conf/.editorconfig");
       },
       {},
       "tree/conf/Conf.bas",
       "^/.*/tree/conf/\\.editorconfig: larger than 1 MiB, more than an \\.editorconfig needs$"},
      {".editorconfig larger than 1 MiB",
       [](const fs::path& folder) {
         makeFile(folder / "tree/conf/Conf.bas", kSimple);
         makeFile(folder / "tree/conf/.editorconfig", "[*]\nindent_size = 2\n" + std::string(1 << 20, '#'));
       },
       {},
       "tree/conf/Conf.bas",
       "^/.*/tree/conf/\\.editorconfig: larger than 1 MiB, more than an \\.editorconfig needs$"},
      {".editorconfig that nobody may not read",
       [](const fs::path& folder) {
         makeFile(folder / "tree/conf/Conf.bas", kSimple);
         ASSERT_EQ(chown((folder / "tree/conf/Conf.bas").c_str(), kNobody, kNogroup), 0);
         makeFile(folder / "tree/conf/.editorconfig", "[*]\nindent_size = 2\n", 0600);
       },
       {},
       "tree/conf/Conf.bas",
       "^/.*/tree/conf/\\.editorconfig: Permission denied$",
       true,
       RLIM_INFINITY,
       true},
      {"blocks that do not balance",
       [](const fs::path& folder) { makeFile(folder / "tree/sub/Broken.bas", "Sub A()\nIf x Then\nEnd Sub\n"); },
       {},
       "tree/sub/Broken.bas:3",
       "^'End Sub' closes 'If' opened at line 2$"},
  };
  for (std::size_t i = 0; i < faults.size(); ++i) {
    const Fault& fault = faults[i];
    SCOPED_TRACE(fault.what);
    if (fault.tool != nullptr && !haveCommand(fault.tool)) {
      std::printf("%s is not installed: '%s' not tried\n", fault.tool, fault.what);
      continue;
    }
    const fs::path folder = caseFolder("fault" + std::to_string(i));
    for (const GoodFile& file : goodFiles()) makeFile(folder / file.path, file.original);
    setModified(folder / "tree/Done.bas", kLongAgo);
    // nobody owns all of the case, so that only the fault keeps it from
    // replacing a file; but for what the fault makes root's.
    if (fault.rootMakesFault) {
      if (!runningAsRoot()) continue;  // only root makes files of others
      chownTree(folder, kNobody, kNogroup);
      fault.make(folder);
    } else {
      fault.make(folder);
      if (fault.unprivileged && runningAsRoot()) chownTree(folder, kNobody, kNogroup);
    }
    const Snapshot before = snapshot(folder);

    std::vector<std::string> args = {"-i"};
    args.insert(args.end(), fault.operands.begin(), fault.operands.end());
    args.emplace_back("tree");
    const Outcome outcome = runVbfmt(folder, args, {fault.unprivileged, fault.fileSizeLimit, 20s});

    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    const std::string prefix = "vbfmt: " + fault.path + ": ";
    ASSERT_TRUE(outcome.err.starts_with(prefix) && outcome.err.ends_with("\n")) << outcome.err;
    const std::string rest = outcome.err.substr(prefix.size(), outcome.err.size() - prefix.size() - 1);
    EXPECT_TRUE(std::regex_search(rest, std::regex(fault.reason))) << outcome.err;
    EXPECT_EQ(rest.find('\n'), std::string::npos) << "more than one message:\n" << outcome.err;

    Snapshot expected = before;
    const Snapshot after = snapshot(folder);
    for (const GoodFile& file : goodFiles()) {
      if (file.original == file.formatted || !after.contains(file.path)) continue;
      expected[file.path].bytes = file.formatted;
      expected[file.path].modifiedNs = after.at(file.path).modifiedNs;
    }
    EXPECT_EQ(after, expected);
  }
}

// An .editorconfig that another program swaps for a FIFO, back and forth,
// while vbfmt reads it: a look at the name first, then an open that
// blocks, would wait on the FIFO whenever the swap fell in between. Every
// run ends, formatting the file or naming the FIFO.
TEST_F(InPlaceSafetyTest, EditorconfigSwappedForAFifoIsNeverWaitedOn) {
  const fs::path folder = caseFolder("swapped");
  makeFile(folder / "conf/Conf.bas", kSimple);
  makeFile(folder / "conf/.editorconfig", "root = true\n[*]\nindent_size = 4\n");
  ASSERT_EQ(mkfifo((folder / "conf/fifo").c_str(), 0644), 0);
  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const std::string config = (folder / "conf/.editorconfig").string();
    const std::string fifo = (folder / "conf/fifo").string();
    while (!done) {
      if (renameat2(AT_FDCWD, config.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  int formatted = 0;
  for (int run = 0; run < 200; ++run) {
    const Outcome outcome = runVbfmt(folder, {"conf/Conf.bas"}, {.timeout = 5s});
    ASSERT_FALSE(outcome.timedOut) << "run " << run << " waited on the FIFO";
    if (outcome.status == 0) {
      EXPECT_EQ(outcome.out, kSimpleFormatted);
      ++formatted;
    } else {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_TRUE(outcome.err.ends_with("/conf/.editorconfig: not a regular file\n")) << outcome.err;
    }
  }
  done = true;
  swapper.join();
  EXPECT_GT(swaps, 200);
  std::printf("%d of 200 runs read the .editorconfig, over %d swaps\n", formatted, swaps.load());
}

// A read-only file among many that change: all the others are formatted,
// however many files are handled at once.
TEST_F(InPlaceSafetyTest, ErrorInOneFileDoesNotStopTheOthers) {
  for (const char* jobs : {"1", "2", "8"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const fs::path folder = caseFolder(std::string("jobs") + jobs);
    std::vector<fs::path> paths;
    for (int i = 0; i < 30; ++i) {
      paths.push_back(folder / "tree" / ("part" + std::to_string(i % 3)) / ("File" + std::to_string(10 + i) + ".bas"));
      makeFile(paths.back(), i % 2 == 0 ? kSimple : kMain, i == 13 ? 0444 : 0644);
    }
    const Outcome outcome = runVbfmt(folder, {"-i", "-j", jobs, "tree"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "vbfmt: tree/part1/File23.bas: read-only file; left unchanged\n");
    for (int i = 0; i < 30; ++i) {
      const std::string expected = i == 13 ? kMain : i % 2 == 0 ? kSimpleFormatted : kMainFormatted;
      EXPECT_EQ(readBytes(paths[static_cast<std::size_t>(i)]), expected) << paths[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(statOf(paths[13]).st_mode & 07777, 0444U);
    EXPECT_EQ(temporariesUnder(folder), std::vector<fs::path>{});
  }
}

// A rewritten file is a new file with the old one's permission bits
// (set-ID and sticky bits too), owner and group. (Run as nobody, vbfmt
// cannot give a file away: a file of another user is refused, see
// FaultsLeaveFilesAsTheyWereAndStopNothingElse.)
TEST_F(InPlaceSafetyTest, RewriteKeepsModeAndOwner) {
  struct Case {
    mode_t mode;
    uid_t owner;  // kSelf: whoever runs the tests
    gid_t group;
    bool asNobody;
  };
  constexpr auto kSelf = static_cast<uid_t>(-1);
  constexpr auto kOwnGroup = static_cast<gid_t>(-1);
  const std::vector<Case> cases = {
      {0644, kSelf, kOwnGroup, false},     {0640, kSelf, kOwnGroup, false},
      {0755, kSelf, kOwnGroup, false},     {0600, kSelf, kOwnGroup, false},
      {0604, kSelf, kOwnGroup, false},     {0664, kSelf, kOwnGroup, false},
      {04755, kSelf, kOwnGroup, false},    {02755, kSelf, kOwnGroup, false},
      {01644, kSelf, kOwnGroup, false},    {0200, 0, 0, false},
      {0640, kNobody, kNogroup, false},    {0660, 0, kNogroup, false},
      {04750, kNobody, kNogroup, false},   {06770, kNobody, kNogroup, false},
      {0640, kNobody, kSharedGroup, true}, {02770, kNobody, kSharedGroup, true},
      {0644, kNobody, kNogroup, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::ostringstream what;
    what << "mode " << std::oct << c.mode << std::dec << ", owner " << static_cast<int>(c.owner) << ":"
         << static_cast<int>(c.group) << (c.asNobody ? ", run as nobody" : "");
    SCOPED_TRACE(what.str());
    // Only root gives files away, and becomes nobody.
    if (!runningAsRoot() && (c.owner != kSelf || c.group != kOwnGroup || c.asNobody)) continue;
    const fs::path folder = caseFolder("mode" + std::to_string(i));
    const fs::path path = folder / "Main.bas";
    makeFile(path, kMain);
    if (c.asNobody) {
      ASSERT_EQ(chown(folder.c_str(), kNobody, kNogroup), 0);
    }
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);  // after chown, which clears set-ID bits
    const struct stat before = statOf(path);
    ASSERT_EQ(before.st_mode & 07777, c.mode);

    const Outcome outcome = runVbfmt(folder, {"-i", "Main.bas"}, {.unprivileged = c.asNobody});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(path), kMainFormatted);
    const struct stat after = statOf(path);
    EXPECT_NE(after.st_ino, before.st_ino) << "not rewritten as a new file";
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(temporariesUnder(folder), std::vector<fs::path>{});
  }
}

// A file that needs no change is not written: same file, same times, and
// nothing made in its folder.
TEST_F(InPlaceSafetyTest, UnchangedFileIsNotTouched) {
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::string operand;  // "" for the folder
  };
  const std::vector<Case> cases = {
      {"formatted, CR LF, named", "Main.bas", kMainFormatted, "Main.bas"},
      {"formatted, LF, in a folder", "Orders.cls", kClassFormatted, ""},
      {"empty, named", "Empty.bas", "", "Empty.bas"},
      {"no line end at the end, in a folder", "Last.frm", "Sub Main()\r\n    x = 1\r\nEnd Sub", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path folder = caseFolder("unchanged" + std::to_string(i));
    const fs::path tree = folder / "tree";
    makeFile(tree / c.name, c.text, 0640);
    setModified(tree / c.name, kLongAgo);
    setModified(tree, kLongAgo);
    const struct stat before = statOf(tree / c.name);

    const Outcome outcome = runVbfmt(tree, {"-i", c.operand.empty() ? "." : c.operand});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(tree / c.name), c.text);
    const struct stat after = statOf(tree / c.name);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, kLongAgo.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, kLongAgo.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(after.st_mode & 07777, 0640U);
    EXPECT_EQ(statOf(tree).st_mtim.tv_sec, kLongAgo.tv_sec) << "something was made in the folder";
  }
}

// A symbolic link to a file stays a link, to the same place, and the file
// it leads to is rewritten, keeping its mode: a link named, wherever it
// leads, and a link found in a folder named, if it leads to a file inside
// that folder. A link found in a folder that leads out of it is passed
// over, even to a file in the folder's style (a tree from elsewhere would
// otherwise have files outside it rewritten), and -v says so.
TEST_F(InPlaceSafetyTest, LinkStaysALinkAndItsTargetIsRewritten) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string target;                                      // the file the links lead to
    std::string operand;
    std::string passedOver;  // what -v says of the links passed over; "" if the target is rewritten
  };
  const std::vector<Case> cases = {
      {"in the same folder", {{"Link.bas", "Target.bas"}}, "Target.bas", "Link.bas", ""},
      {"into another folder", {{"Link.bas", "real/Target.bas"}}, "real/Target.bas", "Link.bas", ""},
      {"absolute", {{"Link.bas", "/"}}, "real/Target.bas", "Link.bas", ""},
      {"to a link", {{"Link.bas", "Middle.bas"}, {"Middle.bas", "real/Target.bas"}}, "real/Target.bas", "Link.bas", ""},
      {"named, out of the folder it is in",
       {{"links/Link.bas", "../real/Target.txt"}},
       "real/Target.txt",
       "links/Link.bas",
       ""},
      {"found in a folder, leading inside it",
       {{"tree/links/Link.bas", "../real/Target.txt"}},
       "tree/real/Target.txt",
       "tree",
       ""},
      {"found in a folder, absolute, leading inside it", {{"tree/Link.bas", "/"}}, "tree/real/Target.txt", "tree", ""},
      {"found in a folder, leading out of it",
       {{"links/Link.bas", "../real/Target.txt"}},
       "real/Target.txt",
       "links",
       "vbfmt: links/Link.bas: a symbolic link out of links; not followed\n"},
      {"found in a folder, absolute, leading out of it",
       {{"links/Link.bas", "/"}},
       "real/Target.txt",
       "links/",
       "vbfmt: links/Link.bas: a symbolic link out of links/; not followed\n"},
      {"found in a folder, leading out of it through a link inside",
       {{"links/A.bas", "B.bas"}, {"links/B.bas", "../real/Target.bas"}},
       "real/Target.bas",
       "links",
       "vbfmt: links/A.bas: a symbolic link out of links; not followed\n"
       "vbfmt: links/B.bas: a symbolic link out of links; not followed\n"},
      {"found in a folder, leading out of it into a tree with a style of its own",
       {{"tree/Module1.bas", "../victim/Module1.txt"}},
       "victim/Module1.txt",
       "tree",
       "vbfmt: tree/Module1.bas: a symbolic link out of tree; not followed\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path folder = caseFolder("link" + std::to_string(i));
    makeFile(folder / c.target, kMain, 0640);
    makeFile(folder / "tree/.editorconfig", "root = true\n[*]\nend_of_line = cr\n");
    for (const auto& [link, holds] : c.links) {
      fs::create_directories((folder / link).parent_path());
      // "/" stands for the target's absolute path.
      fs::create_symlink(holds == "/" ? (folder / c.target).string() : holds, folder / link);
    }
    const Snapshot before = snapshot(folder);

    const bool followed = c.passedOver.empty();
    std::vector<std::string> args = {"-i", c.operand};
    if (!followed) args.emplace_back("-v");
    const Outcome outcome = runVbfmt(folder, args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, c.passedOver);
    const Snapshot after = snapshot(folder);
    Snapshot expected = before;
    if (followed) {
      const bool inTree = c.target.starts_with("tree/");
      expected[c.target].bytes = inTree ? std::regex_replace(kMainFormatted, std::regex("\r\n"), "\r") : kMainFormatted;
      if (after.contains(c.target)) expected[c.target].modifiedNs = after.at(c.target).modifiedNs;
    }
    EXPECT_EQ(after, expected);
  }
}

// A file whose name is as long as a folder allows is rewritten all the same.
TEST_F(InPlaceSafetyTest, LongFileNameIsRewritten) {
  for (const std::size_t length : {200, 241, 242, 250, 255}) {
    SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
    const fs::path folder = caseFolder("long" + std::to_string(length));
    const std::string name = std::string(length - 4, 'n') + ".bas";
    makeFile(folder / name, kSimple, 0640);
    const Outcome outcome = runVbfmt(folder, {"-i", "."});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(folder / name), kSimpleFormatted);
    EXPECT_EQ(statOf(folder / name).st_mode & 07777, 0640U);
    EXPECT_EQ(temporariesUnder(folder), std::vector<fs::path>{});
  }
}

// What a run stopped before its rename left behind is removed by the next
// -i run over that folder: a file of the temporary files' pattern, that no
// run holds a lock on, and that is but for blanks and line ends the start of
// the file it is named after (so that removing it loses nothing). Nothing
// else is.
TEST_F(InPlaceSafetyTest, StaleTemporariesAreRemoved) {
  const std::string longName = std::string(246, 'n') + ".bas";
  struct Case {
    std::string name;
    std::string bytes;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"src/.Main.bas.vbfmt-a1B2c3", "Sub Main()\r\n    x", true},
      {"src/.Main.bas.vbfmt-ZZZZZZ", kSimpleFormatted, true},
      {"src/.Main.bas.vbfmt-Cut0CR", "Sub Main()\r\n    x = 1\r", true},
      {"src/.Main.bas.vbfmt-000000", "", true},
      {"src/.Main.bas.vbfmt-Blanks", "Sub Main()\r\n      ", true},
      {"src/." + longName.substr(0, 241) + ".vbfmt-LongNm", "Sub Main()\r\n", true},
      // Written with other line ends (end_of_line = lf, cr), cut anywhere.
      {"src/.Main.bas.vbfmt-OtherE", "Sub Main()\n", true},
      {"src/.Main.bas.vbfmt-LfEnds", "Sub Main()\n    x = 1\nEnd", true},
      {"src/.Main.bas.vbfmt-CrEnds", "Sub Main()\r    x = 1\rEnd Sub\r", true},
      // A user's files that look like ours.
      {"src/.Main.bas.vbfmt-q1w2e3", "partly written", false},
      {"src/.Main.bas.vbfmt-MoreLn", kSimpleFormatted + "x\r\n", false},
      {"src/.Main.bas.vbfmt-OtherL", "Sub Main()\nx = 2\n", false},
      {"src/.Main.bas.vbfmt-Joined", "Sub Main()\r\nx = 1End Sub\r\n", false},
      {"src/.Main.bas.vbfmt-CutOff", "Sub Main()\r\nx = 1\r\nEnd Sub\r\n\r\n", false},
      {"src/.Other.bas.vbfmt-a1B2c3", kSimple, false},
      {"src/.Main.bas.vbfmt-a1B2c", kSimple, false},
      {"src/Main.bas.vbfmt-a1B2c3", kSimple, false},
      {"src/.Main.bas.vbfmt-a1B2c_", kSimple, false},
      {"src/.Main.bas.tmp-a1B2c3", kSimple, false},
      {"src/notes.txt", kSimple, false},
      {"other/.Main.bas.vbfmt-a1B2c3", kSimple, false},
  };
  const fs::path folder = caseFolder("stale");
  makeFile(folder / "src/Main.bas", kSimple);
  makeFile(folder / "src" / longName, kSimple);
  makeFile(folder / "other/Main.bas", kSimple);
  for (const Case& c : cases) makeFile(folder / c.name, c.bytes);
  // One that a live run holds a lock on.
  const fs::path locked = folder / "src/.Main.bas.vbfmt-Locked";
  makeFile(locked, "Sub Main()\r\n");
  const int lock = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  // Checking reads only: it removes nothing.
  Outcome outcome = runVbfmt(folder, {"--check", "src"});
  EXPECT_EQ(outcome.status, 1);
  for (const Case& c : cases) EXPECT_TRUE(fs::exists(folder / c.name)) << c.name << " removed by --check";

  outcome = runVbfmt(folder, {"-i", "src"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(readBytes(folder / "src/Main.bas"), kSimpleFormatted);
  EXPECT_EQ(readBytes(folder / "src" / longName), kSimpleFormatted);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(locked)) << "removed while locked";

  // Once the run that held it is gone, it is removed too.
  close(lock);
  makeFile(folder / "src/Main.bas", kSimple);
  outcome = runVbfmt(folder, {"-i", "src"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(fs::exists(locked));
}

// Many runs at once over one folder, each rewriting one large file, and
// then each rewriting them all: none removes another's temporary file,
// none fails on a file that another has just formatted as it would, every
// file is formatted, and nothing is left behind.
TEST_F(InPlaceSafetyTest, RunsAtOnceOverOneFolder) {
  constexpr std::size_t kFiles = 24;
  const fs::path folder = caseFolder("together");
  const std::string source = generateModules(kSanitized ? 100000 : 400000, 11, true, true);
  makeFile(folder / "Model.bas", source);
  const Outcome model = runVbfmt(folder, {"Model.bas"});
  ASSERT_EQ(model.status, 0) << model.err;
  ASSERT_NE(model.out, source);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (std::size_t i = 0; i < kFiles; ++i) makeFile(folder / ("File" + std::to_string(i) + ".bas"), source);
    std::vector<Process> runs;
    for (std::size_t i = 0; i < kFiles; ++i) {
      runs.push_back(startProgram(vbfmtCommand(folder, {"-i", "File" + std::to_string(i) + ".bas"})));
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
      const Outcome outcome = runs[i].wait();
      EXPECT_EQ(outcome.status, 0) << i << ": " << outcome.err;
      EXPECT_EQ(outcome.err, "") << i;
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
      EXPECT_TRUE(readBytes(folder / ("File" + std::to_string(i) + ".bas")) == model.out) << i;
    }
    EXPECT_EQ(temporariesUnder(folder), std::vector<fs::path>{});

    for (std::size_t i = 0; i < kFiles; ++i) makeFile(folder / ("File" + std::to_string(i) + ".bas"), source);
    runs.clear();
    for (int i = 0; i < 4; ++i) runs.push_back(startProgram(vbfmtCommand(folder, {"-i", "-j", "2", "."})));
    for (Process& run : runs) {
      const Outcome outcome = run.wait();
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
      EXPECT_TRUE(readBytes(folder / ("File" + std::to_string(i) + ".bas")) == model.out) << i;
    }
    EXPECT_EQ(temporariesUnder(folder), std::vector<fs::path>{});
  }
}

// Extended attributes, access control lists and inode flags: a rewritten
// file keeps them all, byte for byte, and its mode; no group gains a right.
TEST_F(InPlaceSafetyTest, RewriteKeepsAttributesAndAccessControlLists) {
  const fs::path probe = caseFolder("probe") / "probe";
  makeFile(probe, "");
  if (std::system(("setfattr -n user.probe -v 1 " + quoted(probe) +
                   " 2>/dev/null && setfacl -m u:" + std::to_string(kNobody) + ":r " + quoted(probe) + " 2>/dev/null")
                      .c_str()) != 0) {
    GTEST_SKIP() << "the temporary folder's filesystem keeps no user attributes or access control lists, or "
                    "setfattr and setfacl (packages attr and acl) are missing";
  }
  const std::string nobody = std::to_string(kNobody);
  const std::string shared = std::to_string(kSharedGroup);
  struct Case {
    const char* what;
    mode_t mode;
    std::string setup;  // shell commands, FILE standing for the file's path
    bool asNobody;      // the file and its folder nobody's, and run as nobody
  };
  const std::vector<Case> cases = {
      {"an ACL granting a user more than the group", 0640, "setfacl -m u:" + nobody + ":rw FILE", false},
      {"an ACL with a named group and a narrow mask", 0640, "setfacl -m g:" + shared + ":rw,m::r FILE", false},
      {"user attributes", 0644, "setfattr -n user.origin -v Tokyo FILE && setfattr -n user.empty FILE", false},
      {"both, with set-group-ID", 02770, "setfacl -m u:" + nobody + ":r FILE && setfattr -n user.tag -v 0x00ff FILE",
       false},
      {"a default ACL on the folder, none on the file", 0600, "setfacl -d -m u:" + nobody + ":rwx FOLDER", false},
      {"run as nobody", 0660, "setfacl -m g:" + shared + ":r FILE && setfattr -n user.by -v nobody FILE", true},
      {"inode flags: no dump, no access times", 0644, "chattr +d +A FILE", false},
      {"inode flags and user attributes, run as nobody", 0640, "chattr +d FILE && setfattr -n user.tag -v 1 FILE",
       true},
  };
  // Inode flags are tried where the temporary folder's filesystem keeps
  // them (ext4, XFS and Btrfs do; tmpfs keeps none of these).
  const bool flagsKept = std::system(("chattr +d +A " + quoted(probe) + " 2>/dev/null").c_str()) == 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    if (c.asNobody && !runningAsRoot()) continue;
    if (c.setup.find("chattr") != std::string::npos && !flagsKept) {
      std::printf(
          "the temporary folder's filesystem keeps no inode flags, or chattr (package e2fsprogs) is missing: "
          "'%s' not tried\n",
          c.what);
      continue;
    }
    const fs::path folder = caseFolder("attributes" + std::to_string(i));
    const fs::path path = folder / "Main.bas";
    makeFile(path, kMain, c.mode);
    if (c.asNobody) {
      ASSERT_EQ(chown(folder.c_str(), kNobody, kNogroup), 0);
      ASSERT_EQ(chown(path.c_str(), kNobody, kSharedGroup), 0);
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    std::string setup = std::regex_replace(c.setup, std::regex("FILE"), quoted(path));
    shell(std::regex_replace(setup, std::regex("FOLDER"), quoted(folder)));
    const Attributes before = attributesOf(path);
    const int flagsBefore = inodeFlagsOf(path);
    const struct stat info = statOf(path);

    const Outcome outcome = runVbfmt(folder, {"-i", "Main.bas"}, {.unprivileged = c.asNobody});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(path), kMainFormatted);
    const struct stat after = statOf(path);
    EXPECT_NE(after.st_ino, info.st_ino) << "not rewritten as a new file";
    EXPECT_EQ(after.st_mode & 07777, info.st_mode & 07777);
    EXPECT_EQ(after.st_gid, info.st_gid);
    EXPECT_EQ(attributesOf(path), before);
    EXPECT_EQ(inodeFlagsOf(path), flagsBefore);
  }
}

}  // namespace

}  // namespace vbfmt
