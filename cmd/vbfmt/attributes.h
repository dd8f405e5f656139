// Carrying a file's extended attributes and access control list over to
// the new file that replaces it, with Debian's libattr and libacl, so that
// rewriting a file neither drops them nor widens who may use it.
#ifndef VBINDENT_CMD_VBFMT_ATTRIBUTES_H_
#define VBINDENT_CMD_VBFMT_ATTRIBUTES_H_

#include <string>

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

#endif  // VBINDENT_CMD_VBFMT_ATTRIBUTES_H_
