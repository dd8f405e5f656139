// Carrying a file's extended attributes, access control list and inode
// flags over to the new file that replaces it, with Debian's libattr and
// libacl and the kernel's flag calls, so that rewriting a file neither
// drops them nor widens who may use it.
#ifndef VBINDENT_CMD_VBFMT_ATTRIBUTES_H_
#define VBINDENT_CMD_VBFMT_ATTRIBUTES_H_

#include <string>

namespace vbfmt {

// Gives the file open at `to` the extended attributes of the file open at
// `from` (user.*, security.*, and trusted.* as root sees them), but for
// access control lists and what /etc/xattr.conf says to skip. Returns an
// empty string, or a one-line reason naming the attribute that could not
// be carried over. A filesystem without extended attributes has none to
// carry over.
std::string copyExtendedAttributes(int from, int to);

// Gives the file open at `to` the permission bits (not the set-ID and
// sticky bits) and the access control list of the file open at `from`;
// with an access control list, the group bits are its mask. Returns an
// empty string, or a one-line reason.
std::string copyPermissions(int from, int to);

// Which extended attributes a file has, from one listing of their names:
// so that a file without any needs nothing copied.
struct AttributeKinds {
  bool accessControlList = false;  // system.posix_acl_access
  bool others = false;             // any other, default ACL included
};

// The kinds of extended attributes of the file open at `fd`: none where
// the filesystem has none; both, so that copying tries and says why, when
// they cannot be listed.
AttributeKinds attributeKindsOf(int fd);

// Gives the file open at `to` the inode flags of the file open at `from`
// that its owner may set without privilege (chattr's A, c, C, d, m and
// S), keeping its own. Meant for a file not yet written, as some flags
// (C) only take on an empty file. Returns an empty string, or a one-line
// reason. A filesystem without inode flags has none to carry over.
std::string copyInodeFlags(int from, int to);

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_ATTRIBUTES_H_
