// The two containers Office documents come in, read with Debian's
// libraries: zip packages with libzip (their deflated entries inflated
// with libdeflate, their relationships read with expat), compound files
// with libolecf. The reader sees each as a tree of named streams with
// bounded sizes; a failure is thrown as a Refused, which readProject turns
// into its result.
#ifndef VBINDENT_OFFICE_CONTAINERS_H_
#define VBINDENT_OFFICE_CONTAINERS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/reader.h"

namespace office {

// A refusal on its way out of the reader.
struct Refused {
  Refusal refusal;
  std::string message;
};

// ---- Zip packages -------------------------------------------------------------

// The bytes of the part of the zip package `package` that the package's
// relationships name as its VBA project; nothing if none does. Throws
// Refused for a package that cannot be read, or a part or entry count
// beyond `limits`.
std::optional<std::string> vbaProjectPart(std::string_view package, const Limits& limits);

// ---- Compound files -----------------------------------------------------------

// A compound file open for reading, over bytes the caller keeps alive.
class CompoundFile {
 public:
  // Opens `bytes`; throws Refused if they are no compound file the library
  // can read.
  explicit CompoundFile(std::string_view bytes);
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // Whether the item at `path` (names joined by '/', from the root) exists.
  bool has(std::string_view path) const;

  // The bytes of the stream at `path`; throws Refused if it is missing, no
  // stream, larger than `maxBytes` or cannot be read.
  std::string read(std::string_view path, std::size_t maxBytes) const;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace office

#endif  // VBINDENT_OFFICE_CONTAINERS_H_
