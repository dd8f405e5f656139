// Zip packages through libzip and compound files through libolecf (over a
// libbfio handle on memory, so that a part read from a zip needs no file).
#include "office/containers.h"

#include <libolecf.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace office {
namespace {

// ---- Relationships ------------------------------------------------------------
// A package's relationships are small XML files of empty Relationship
// elements; the reader takes their Type, Target and TargetMode attributes.

// The value of the attribute `name` in the tag `tag`, with the five
// predefined entities replaced; nothing if the tag has no such attribute.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool startsWord =
        at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\r' || tag[at - 1] == '\n');
    std::size_t equals = at + name.size();
    while (equals < tag.size() && (tag[equals] == ' ' || tag[equals] == '\t')) ++equals;
    if (!startsWord || equals + 1 >= tag.size() || tag[equals] != '=') continue;
    std::size_t open = equals + 1;
    while (open < tag.size() && (tag[open] == ' ' || tag[open] == '\t')) ++open;
    if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\'')) continue;
    const std::size_t close = tag.find(tag[open], open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string value;
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    for (std::size_t i = open + 1; i < close;) {
      bool replaced = false;
      for (const auto& [entity, c] : kEntities) {
        if (tag.substr(i, close - i).starts_with(entity)) {
          value.push_back(c);
          i += entity.size();
          replaced = true;
          break;
        }
      }
      if (!replaced) value.push_back(tag[i++]);
    }
    return value;
  }
  return std::nullopt;
}

// The target of the first internal relationship in `rels` whose type ends
// in `typeSuffix`.
std::optional<std::string> relationshipTarget(std::string_view rels, std::string_view typeSuffix) {
  static constexpr std::string_view kOpen = "<Relationship";
  for (std::size_t at = rels.find(kOpen); at != std::string_view::npos; at = rels.find(kOpen, at + 1)) {
    const std::size_t end = rels.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = rels.substr(at, end - at);
    const std::optional<std::string> type = attribute(tag, "Type");
    if (!type || !std::string_view(*type).ends_with(typeSuffix)) continue;
    if (const std::optional<std::string> mode = attribute(tag, "TargetMode"); mode && *mode == "External") continue;
    if (std::optional<std::string> target = attribute(tag, "Target")) return target;
  }
  return std::nullopt;
}

// The part name `target` names, relative to the folder `base` ("" or
// ending in '/'), without a leading '/' and with "." and ".." resolved.
std::string resolvePartName(std::string_view base, std::string_view target) {
  std::string joined =
      target.starts_with('/') ? std::string(target.substr(1)) : std::string(base) + std::string(target);
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at <= joined.size()) {
    std::size_t slash = joined.find('/', at);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(at, slash - at);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::string name;
  for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

// ---- libzip -------------------------------------------------------------------

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

Zip openZip(std::string_view package) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (source == nullptr) throw Refused{Refusal::kMalformed, "not a readable zip package"};
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    std::string message = std::string("not a readable zip package: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Refused{Refusal::kMalformed, message};
  }
  zip_error_fini(&error);
  return Zip(archive);
}

// The bytes of the entry `name` (found without regard to case, as part
// names are); nothing if there is none.
std::optional<std::string> readEntry(zip_t* archive, const std::string& name, std::size_t maxBytes) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    throw Refused{Refusal::kMalformed, "zip part " + name + " has no size"};
  }
  if (stat.size > maxBytes) {
    throw Refused{Refusal::kTooLarge, "zip part " + name + " is larger than " + std::to_string(maxBytes) + " bytes"};
  }
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) throw Refused{Refusal::kMalformed, "zip part " + name + " cannot be read"};
  // One byte more than the size it gives, so that a part that inflates to
  // more than it says is caught, and read no further than that.
  std::string bytes(static_cast<std::size_t>(stat.size) + 1, '\0');
  std::size_t got = 0;
  zip_int64_t n = 0;
  while (got < bytes.size() && (n = zip_fread(file, bytes.data() + got, bytes.size() - got)) > 0) {
    got += static_cast<std::size_t>(n);
  }
  zip_fclose(file);
  if (n < 0) throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged"};
  if (got != stat.size) throw Refused{Refusal::kMalformed, "zip part " + name + " is not the size it says"};
  bytes.resize(got);
  return bytes;
}

// The folder part of the part name `part`: "" or ending in '/'.
std::string_view folderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// ---- libbfio -------------------------------------------------------------------
// libolecf reads through a libbfio handle. libbfio's own memory range
// (20170123, Debian 12's) reads past the end of its bytes when asked for a
// sector at their end, so the handle here is a memory range of our own
// whose reads stop at the end.

struct MemoryRange {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
  bool open = false;
};

MemoryRange* rangeOf(intptr_t* handle) { return reinterpret_cast<MemoryRange*>(handle); }

int freeRange(intptr_t** handle, libbfio_error_t** /*error*/) {
  delete rangeOf(*handle);
  *handle = nullptr;
  return 1;
}

int cloneRange(intptr_t** destination, intptr_t* source, libbfio_error_t** /*error*/) {
  *destination = reinterpret_cast<intptr_t*>(new (std::nothrow) MemoryRange(*rangeOf(source)));
  return *destination != nullptr ? 1 : -1;
}

int openRange(intptr_t* handle, int /*flags*/, libbfio_error_t** /*error*/) {
  rangeOf(handle)->open = true;
  rangeOf(handle)->offset = 0;
  return 1;
}

int closeRange(intptr_t* handle, libbfio_error_t** /*error*/) {
  rangeOf(handle)->open = false;
  return 0;
}

ssize_t readRange(intptr_t* handle, std::uint8_t* buffer, std::size_t size, libbfio_error_t** /*error*/) {
  MemoryRange& range = *rangeOf(handle);
  if (range.offset >= range.size) return 0;
  const std::size_t n = std::min({size, range.size - range.offset, std::size_t{SSIZE_MAX}});
  std::memcpy(buffer, range.bytes + range.offset, n);
  range.offset += n;
  return static_cast<ssize_t>(n);
}

ssize_t writeRange(intptr_t* /*handle*/, const std::uint8_t* /*buffer*/, std::size_t /*size*/,
                   libbfio_error_t** /*error*/) {
  return -1;
}

off64_t seekRange(intptr_t* handle, off64_t offset, int whence, libbfio_error_t** /*error*/) {
  MemoryRange& range = *rangeOf(handle);
  const auto size = static_cast<off64_t>(range.size);
  const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(range.offset) : size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if (offset < -base || offset > std::numeric_limits<off64_t>::max() - base) return -1;
  range.offset = static_cast<std::size_t>(base + offset);
  return base + offset;
}

int rangeExists(intptr_t* /*handle*/, libbfio_error_t** /*error*/) { return 1; }

int rangeIsOpen(intptr_t* handle, libbfio_error_t** /*error*/) { return rangeOf(handle)->open ? 1 : 0; }

int rangeSize(intptr_t* handle, size64_t* size, libbfio_error_t** /*error*/) {
  *size = rangeOf(handle)->size;
  return 1;
}

// A handle that reads `bytes`; null if it cannot be made.
libbfio_handle_t* memoryHandle(std::string_view bytes) {
  auto* range = new (std::nothrow) MemoryRange{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  if (range == nullptr) return nullptr;
  libbfio_handle_t* handle = nullptr;
  if (libbfio_handle_initialize(&handle, reinterpret_cast<intptr_t*>(range), freeRange, cloneRange, openRange,
                                closeRange, readRange, writeRange, seekRange, rangeExists, rangeIsOpen, rangeSize,
                                LIBBFIO_FLAG_IO_HANDLE_MANAGED | LIBBFIO_FLAG_IO_HANDLE_CLONE_BY_FUNCTION,
                                nullptr) != 1) {
    delete range;
    return nullptr;
  }
  return handle;
}

// ---- libolecf -----------------------------------------------------------------

// A libolecf error, freed however the call that set it ended.
struct OlecfError {
  libolecf_error_t* error = nullptr;
  OlecfError() = default;
  OlecfError(const OlecfError&) = delete;
  OlecfError& operator=(const OlecfError&) = delete;
  ~OlecfError() {
    if (error != nullptr) libolecf_error_free(&error);
  }
};

std::string olecfMessage(OlecfError& failure) {
  libolecf_error_t*& error = failure.error;
  std::array<char, 512> text{};
  if (error != nullptr) {
    libolecf_error_sprint(error, text.data(), text.size());
    libolecf_error_free(&error);
  }
  // The library's backtrace has a line per level: the last is the cause.
  std::string_view message(text.data());
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
  if (const std::size_t newline = message.rfind('\n'); newline != std::string_view::npos) {
    message.remove_prefix(newline + 1);
  }
  return std::string(message);
}

struct ItemCloser {
  void operator()(libolecf_item_t* item) const { libolecf_item_free(&item, nullptr); }
};
using Item = std::unique_ptr<libolecf_item_t, ItemCloser>;

// libolecf names paths with backslashes.
std::string libraryPath(std::string_view path) {
  std::string converted(path);
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  return converted;
}

// Refuses a compound file whose header counts more FAT, mini FAT or DIFAT
// sectors than the file holds. libolecf walks every sector a count names,
// for a count of four billion too, which takes seconds of a hostile file's
// reader; the counts are bounds the reader holds sizes to, no reading of
// the tables, which is the library's.
void checkSectorCounts(std::string_view bytes) {
  const auto at = [bytes](std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  };
  if (bytes.size() < 512) throw Refused{Refusal::kMalformed, "a compound file shorter than its header"};
  const std::uint32_t shift = at(0x1E, 2);
  if (shift != 9 && shift != 12) throw Refused{Refusal::kMalformed, "a compound file with a wrong sector size"};
  const std::uint64_t sectors = bytes.size() >> shift;
  for (const std::size_t count : {0x2C, 0x40, 0x48}) {
    if (at(count, 4) > sectors) {
      throw Refused{Refusal::kMalformed, "a compound file whose header counts more sectors than the file holds"};
    }
  }
}

}  // namespace

std::optional<std::string> vbaProjectPart(std::string_view package, const Limits& limits) {
  const Zip archive = openZip(package);
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  if (entries < 0 || static_cast<std::uint64_t>(entries) > limits.zipEntries) {
    throw Refused{Refusal::kTooLarge,
                  "the zip package has more than " + std::to_string(limits.zipEntries) + " entries"};
  }
  const std::optional<std::string> rootRels = readEntry(archive.get(), "_rels/.rels", limits.partBytes);
  if (!rootRels) throw Refused{Refusal::kNotOffice, "a zip file, but no Office package: it has no _rels/.rels"};
  const std::optional<std::string> main = relationshipTarget(*rootRels, "/officeDocument");
  if (!main) throw Refused{Refusal::kNotOffice, "a zip file, but no Office package: it names no main part"};
  const std::string mainPart = resolvePartName("", *main);
  const std::string_view folder = folderOf(mainPart);
  const std::string mainRelsName = std::string(folder) + "_rels/" + mainPart.substr(folder.size()) + ".rels";
  const std::optional<std::string> mainRels = readEntry(archive.get(), mainRelsName, limits.partBytes);
  if (!mainRels) return std::nullopt;
  const std::optional<std::string> project = relationshipTarget(*mainRels, "/relationships/vbaProject");
  if (!project) return std::nullopt;
  const std::string projectPart = resolvePartName(folder, *project);
  std::optional<std::string> bytes = readEntry(archive.get(), projectPart, limits.partBytes);
  if (!bytes)
    throw Refused{Refusal::kMalformed,
                  "the package names " + projectPart + " as its VBA project, but has no such part"};
  return bytes;
}

struct CompoundFile::Handles {
  libbfio_handle_t* range = nullptr;
  libolecf_file_t* file = nullptr;
  std::size_t fileBytes = 0;
  ~Handles() {
    if (file != nullptr) {
      libolecf_file_close(file, nullptr);
      libolecf_file_free(&file, nullptr);
    }
    if (range != nullptr) libbfio_handle_free(&range, nullptr);
  }
};

CompoundFile::CompoundFile(std::string_view bytes) : handles_(std::make_unique<Handles>()) {
  OlecfError error;
  handles_->fileBytes = bytes.size();
  checkSectorCounts(bytes);
  handles_->range = memoryHandle(bytes);
  if (handles_->range == nullptr || libolecf_file_initialize(&handles_->file, &error.error) != 1) {
    throw Refused{Refusal::kMalformed, "the compound file cannot be opened: " + olecfMessage(error)};
  }
  if (libolecf_file_open_file_io_handle(handles_->file, handles_->range, LIBOLECF_OPEN_READ, &error.error) != 1) {
    libolecf_file_free(&handles_->file, nullptr);
    throw Refused{Refusal::kMalformed, "a damaged compound file: " + olecfMessage(error)};
  }
}

CompoundFile::~CompoundFile() = default;

bool CompoundFile::has(std::string_view path) const {
  const std::string name = libraryPath(path);
  libolecf_item_t* item = nullptr;
  OlecfError error;
  const int found = libolecf_file_get_item_by_utf8_path(
      handles_->file, reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), &item, &error.error);
  if (found == -1) throw Refused{Refusal::kMalformed, "a damaged compound file: " + olecfMessage(error)};
  Item owned(item);
  return found == 1;
}

std::string CompoundFile::read(std::string_view path, std::size_t maxBytes) const {
  const std::string name = libraryPath(path);
  libolecf_item_t* item = nullptr;
  OlecfError error;
  const int found = libolecf_file_get_item_by_utf8_path(
      handles_->file, reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), &item, &error.error);
  if (found == -1) throw Refused{Refusal::kMalformed, "a damaged compound file: " + olecfMessage(error)};
  if (found == 0) throw Refused{Refusal::kMalformed, "stream " + std::string(path) + " is missing"};
  const Item owned(item);
  std::uint8_t type = 0;
  std::uint32_t size = 0;
  if (libolecf_item_get_type(item, &type, &error.error) != 1 ||
      libolecf_item_get_size(item, &size, &error.error) != 1) {
    throw Refused{Refusal::kMalformed, "a damaged compound file: " + olecfMessage(error)};
  }
  if (type != LIBOLECF_ITEM_TYPE_STREAM) throw Refused{Refusal::kMalformed, std::string(path) + " is not a stream"};
  if (size > maxBytes) {
    throw Refused{Refusal::kTooLarge,
                  "stream " + std::string(path) + " is larger than " + std::to_string(maxBytes) + " bytes"};
  }
  // No stream is larger than the file it is in: a size that says so is
  // refused before anything is allocated for it.
  if (size > handles_->fileBytes) {
    throw Refused{Refusal::kMalformed, "stream " + std::string(path) + " says it is larger than the file"};
  }
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = libolecf_stream_read_buffer(item, reinterpret_cast<std::uint8_t*>(bytes.data() + got),
                                                  bytes.size() - got, &error.error);
    if (n < 0)
      throw Refused{Refusal::kMalformed, "stream " + std::string(path) + " cannot be read: " + olecfMessage(error)};
    if (n == 0) throw Refused{Refusal::kMalformed, "stream " + std::string(path) + " ends before its size"};
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace office
