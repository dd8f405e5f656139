// Fuzz target: the VBA reader of Office documents on arbitrary bytes, with
// limits small enough for the fuzzer. With the first byte's low bit set,
// the rest is taken as a compressed container and its text as a dir
// stream, so that the fuzzer reaches the decompressor and the records
// without building a compound file around them; otherwise the rest is a
// document, through the zip and compound file libraries. Checks that the
// reader neither crashes nor hangs, that a refusal has a one-line message,
// and that what it reads keeps within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "office/decompress.h"
#include "office/project.h"
#include "office/reader.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "office reader: %s\n", what);
    std::abort();
  }
}

office::Limits fuzzLimits() {
  office::Limits limits;
  limits.documentBytes = std::size_t{1} << 20;
  limits.partBytes = std::size_t{1} << 20;
  limits.sourceBytes = std::size_t{1} << 20;
  limits.projectBytes = std::size_t{4} << 20;
  limits.dirRecords = 10'000;
  limits.modules = 100;
  limits.zipEntries = 1000;
  return limits;
}

void readContainer(std::string_view bytes) {
  const office::Decompressed text = office::decompress(bytes, 1 << 20);
  check(text.text.size() <= (1 << 20), "a text beyond its limit");
  if (!text.error.empty()) return;
  const office::DirInfo dir = office::parseDir(text.text, 1000, 50);
  check(dir.modules.size() <= 50, "more modules than the limit");
  check(dir.error.empty() || dir.modules.empty(), "modules listed with an error");
}

void readDocument(std::string_view bytes) {
  const office::Limits limits = fuzzLimits();
  const office::Reading reading = office::readProject(bytes, limits);
  if (reading.error) {
    check(!reading.error->message.empty(), "a refusal without a message");
    check(reading.error->message.find('\n') == std::string::npos, "a refusal of more than one line");
    return;
  }
  check(reading.project.modules.size() <= limits.modules, "more modules than the limit");
  std::size_t total = 0;
  for (const office::Module& module : reading.project.modules) {
    check(module.source.size() <= limits.sourceBytes, "a source beyond its limit");
    total += module.source.size();
  }
  check(total <= limits.projectBytes, "sources beyond their limit");
}

}  // namespace

// libolecf 20181231 (Debian 12's) leaks some of what it read (a sector
// table, directory entries) when a file turns out damaged: faults of the
// library, of a bounded size per document. Leaks of what the reader
// allocates itself are still reported; a library object it forgot to free
// would not be, which is why it holds each in an owner that frees it. The
// sanitizer runtime calls this hook by its reserved name.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libolecf.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    readContainer(rest);
  } else {
    readDocument(rest);
  }
  return 0;
}
