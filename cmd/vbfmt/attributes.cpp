// Carrying a file's extended attributes, access control list and inode
// flags over.
#include "attributes.h"

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace vbfmt {

namespace {

// What the libraries report through their error context: the errno of
// the first failure, and the attribute they were at then. The libraries see
// only `base`, which comes first; the names they pass are theirs to free.
struct Failure {
  error_context base;
  std::string* current;  // the attribute the library is at
  std::string* failed;   // the attribute it was at when it first failed
  int error;
};

void noteFailure(error_context* context, const char* /*format*/, ...) {
  const int error = errno;
  auto* failure = reinterpret_cast<Failure*>(context);
  if (failure->error != 0) return;
  failure->error = error != 0 ? error : EIO;
  *failure->failed = *failure->current;
}

// The attributes libattr copies by /etc/xattr.conf's rules: not access
// control lists, which copyPermissions carries over, nor what it says to
// skip. Notes which attribute the library is at.
int shouldCopy(const char* name, error_context* context) {
  *reinterpret_cast<Failure*>(context)->current = name;
  return attr_copy_check_permissions(name, context);
}

}  // namespace

std::string copyExtendedAttributes(int from, int to) {
  // libattr reads /etc/xattr.conf into a list of its own the first time it
  // is asked, with no lock: threads that copy at once must not race there.
  static std::once_flag configured;
  std::call_once(configured, [] { attr_copy_action("", nullptr); });
  std::string current;
  std::string failed;
  Failure failure{{noteFailure, nullptr, nullptr}, &current, &failed, 0};
  // The paths serve only the library's messages, which are not shown.
  if (attr_copy_fd("", from, "", to, shouldCopy, &failure.base) == 0) return {};
  const std::string reason = std::strerror(failure.error != 0 ? failure.error : EIO);
  if (failed.empty()) return "cannot read its extended attributes (" + reason + ")";
  return "cannot carry its extended attribute " + failed + " over to the new file (" + reason + ")";
}

std::string copyPermissions(int from, int to) {
  std::string current;
  std::string failed;
  Failure failure{{noteFailure, nullptr, nullptr}, &current, &failed, 0};
  if (perm_copy_fd("", from, "", to, &failure.base) == 0) return {};
  const std::string reason = std::strerror(failure.error != 0 ? failure.error : EIO);
  return "cannot carry its access control list over to the new file (" + reason + ")";
}

AttributeKinds attributeKindsOf(int fd) {
  std::array<char, 4096> names{};
  const ssize_t size = flistxattr(fd, names.data(), names.size());
  if (size < 0) {
    const bool none = errno == ENOTSUP;
    return {!none, !none};
  }
  AttributeKinds kinds;
  const std::string_view list(names.data(), static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    const std::string_view name = list.substr(at, end - at);
    (name == "system.posix_acl_access" ? kinds.accessControlList : kinds.others) = true;
    at = end + 1;
  }
  return kinds;
}

// ---- Inode flags ----------------------------------------------------------------

namespace {

// The flags a file's owner may set without privilege, and that mean the
// same on a new file: no access times, compression or none, no
// copy-on-write, no dump, synchronous writes. Append-only and immutable
// need privilege (and such files are never replaced); journalled data
// needs it on ext4.
constexpr int kCarriedFlags = FS_NOATIME_FL | FS_COMPR_FL | FS_NOCOW_FL | FS_NODUMP_FL | FS_NOCOMP_FL | FS_SYNC_FL;

// True if `error` says a file or its filesystem has no inode flags.
bool noFlags(int error) { return error == ENOTTY || error == ENOTSUP || error == EINVAL || error == ENOSYS; }

}  // namespace

std::string copyInodeFlags(int from, int to) {
  int flags = 0;
  if (ioctl(from, FS_IOC_GETFLAGS, &flags) != 0) {
    return noFlags(errno) ? "" : "cannot read its inode flags (" + std::string(std::strerror(errno)) + ")";
  }
  const int carried = flags & kCarriedFlags;
  if (carried == 0) return {};
  int own = 0;
  if (ioctl(to, FS_IOC_GETFLAGS, &own) == 0) {
    own |= carried;
    if (ioctl(to, FS_IOC_SETFLAGS, &own) == 0) return {};
  }
  return "cannot carry its inode flags over to the new file (" + std::string(std::strerror(errno)) + ")";
}

}  // namespace vbfmt
