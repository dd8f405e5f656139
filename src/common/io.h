// File helpers both programs read and write with: whole files into memory,
// all of a buffer out, each failure as the errno of the call that failed.
// They are the same on every system; the calls they make are the platform
// layer's (platform.h).
#ifndef VBINDENT_COMMON_IO_H_
#define VBINDENT_COMMON_IO_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace common {

// Appends all that can be read from `fd` to `text`. Returns 0, or the
// errno of the read that failed.
int readAll(FileDescriptor fd, std::string& text);

// As readAll, but stops once `text` has grown by more than `most` bytes:
// for a file that should be small, which might yet never end (some files
// of /proc give bytes for ever). Reads whole chunks, so up to 64 KiB more
// may be appended.
int readUpTo(FileDescriptor fd, std::size_t most, std::string& text);

// Writes all of `bytes` to `fd`. Returns 0, or the errno of the write that
// failed.
int writeAll(FileDescriptor fd, std::string_view bytes);

// Reserves room for `bytes` in `text` and asks for it to be backed by huge
// pages where the system has them: a buffer of hundreds of megabytes
// otherwise costs a page fault every four kilobytes, which takes longer
// than formatting them. Room never written to costs no memory.
void reserveLargeBuffer(std::string& text, std::size_t bytes);

}  // namespace common

#endif  // VBINDENT_COMMON_IO_H_
