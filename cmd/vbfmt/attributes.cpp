// Carrying a file's extended attributes and access control list over.
#include "attributes.h"

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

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
