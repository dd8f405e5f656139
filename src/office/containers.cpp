// Zip packages through libzip (their deflated entries inflated with
// libdeflate), their relationship parts through expat, and
// compound files through libolecf (over a libbfio handle on memory, so that
// a part read from a zip needs no file).
#include "office/containers.h"

#include <expat.h>
#include <libdeflate.h>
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
#include <type_traits>

namespace office {
namespace {

// ---- Relationships ------------------------------------------------------------
// A package's relationships are small XML parts of Relationship elements,
// read with expat: the reader takes their Type, Target and TargetMode
// attributes, with entities and character references decoded by the
// parser. A package part may hold no document type declaration, so one is
// refused as soon as it starts, before any entity in it is declared: with
// none, no reference expands past the part's own size and nothing is
// loaded from outside.

// Expat names an element in a namespace by the namespace, this separator
// and the local name; unqualified attributes, as these are, by the name.
constexpr char kNamespaceSeparator = ' ';
constexpr std::string_view kRelationshipElement =
    "http://schemas.openxmlformats.org/package/2006/relationships Relationship";

struct ParserFreer {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFreer>;

// What a pass over one part looks for, and what it found.
struct RelationshipSearch {
  XML_Parser parser;
  std::string_view typeSuffix;
  std::optional<std::string> target;
  bool doctype = false;
};

// The value of the attribute `name` in expat's list of names and values,
// ended by a null name; null if there is none.
const XML_Char* attributeValue(const XML_Char** attributes, std::string_view name) {
  for (; *attributes != nullptr; attributes += 2) {
    if (std::string_view(*attributes) == name) return attributes[1];
  }
  return nullptr;
}

void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& search = *static_cast<RelationshipSearch*>(data);
  if (search.target || std::string_view(name) != kRelationshipElement) return;
  const XML_Char* type = attributeValue(attributes, "Type");
  const XML_Char* target = attributeValue(attributes, "Target");
  const XML_Char* mode = attributeValue(attributes, "TargetMode");
  if (type == nullptr || target == nullptr || !std::string_view(type).ends_with(search.typeSuffix)) return;
  if (mode != nullptr && std::string_view(mode) == "External") return;
  search.target = target;
}

void XMLCALL onDoctype(void* data, const XML_Char* /*name*/, const XML_Char* /*systemId*/, const XML_Char* /*publicId*/,
                       int /*hasInternalSubset*/) {
  auto& search = *static_cast<RelationshipSearch*>(data);
  search.doctype = true;
  XML_StopParser(search.parser, XML_FALSE);
}

// The target of the first internal relationship in the part `partName`,
// of the bytes `rels`, whose type ends in `typeSuffix`. Throws Refused if
// the part is no well-formed XML or has a document type declaration.
std::optional<std::string> relationshipTarget(std::string_view partName, std::string_view rels,
                                              std::string_view typeSuffix) {
  const Parser parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) throw std::bad_alloc();
  RelationshipSearch search{parser.get(), typeSuffix, std::nullopt, false};
  XML_SetUserData(parser.get(), &search);
  XML_SetStartElementHandler(parser.get(), onStartElement);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  // XML_Parse takes an int length: a part is given in pieces of this size.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (std::size_t at = 0;; at += kPiece) {
    const std::size_t size = std::min(kPiece, rels.size() - at);
    const bool last = size == rels.size() - at;
    if (XML_Parse(parser.get(), rels.data() + at, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      if (search.doctype) {
        throw Refused{Refusal::kMalformed, "zip part " + std::string(partName) +
                                               " has a document type declaration, which no package "
                                               "part may have"};
      }
      throw Refused{Refusal::kMalformed, "zip part " + std::string(partName) + " is not well-formed XML (line " +
                                             std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                             XML_ErrorString(XML_GetErrorCode(parser.get())) + ")"};
    }
    if (last) break;
  }
  return search.target;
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

struct DecompressorFreer {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFreer>;

// The bytes of the deflated entry at `index`, whose directory record is
// `stat`, inflated in one call into a buffer of exactly the size the
// directory gives and checked against the directory's CRC-32. The size is
// known before a byte is read, so one whole-buffer inflate (libdeflate)
// does the work of libzip's chunked zlib stream, and its CRC-32, in about
// half the instructions; and inflating a project part of some megabytes
// was about half of what checking a workbook cost. Throws Refused for
// compressed data that runs past the package, data that does not inflate,
// inflates to another size or does not match its CRC-32.
std::string inflateEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const std::string& name,
                         std::size_t packageBytes) {
  // The compressed bytes lie in the package: a count beyond it is refused
  // before anything is allocated for it.
  if (stat.comp_size > packageBytes) {
    throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: its compressed size is past the package"};
  }
  zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
  if (file == nullptr) throw Refused{Refusal::kMalformed, "zip part " + name + " cannot be read"};
  // Left uninitialised: every byte is read into it before it is used.
  // (new char[] rather than make_unique_for_overwrite, which the libc++ of
  // the page's emscripten lacks.)
  const auto compressedBytes = static_cast<std::size_t>(stat.comp_size);
  const std::unique_ptr<char[]> compressed(new char[compressedBytes]);  // NOLINT(modernize-make-unique)
  std::size_t got = 0;
  zip_int64_t n = 0;
  while (got < compressedBytes && (n = zip_fread(file, compressed.get() + got, compressedBytes - got)) > 0) {
    got += static_cast<std::size_t>(n);
  }
  zip_fclose(file);
  if (n < 0 || got != compressedBytes) {
    throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: its compressed data is cut short"};
  }
  const Decompressor decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  switch (libdeflate_deflate_decompress(decompressor.get(), compressed.get(), compressedBytes, bytes.data(),
                                        bytes.size(), nullptr)) {
    case LIBDEFLATE_SUCCESS:
      break;
    case LIBDEFLATE_SHORT_OUTPUT:
      throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: it inflates to fewer bytes than it says"};
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: it inflates to more bytes than it says"};
    default:
      throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: its data does not inflate"};
  }
  if (libdeflate_crc32(0, bytes.data(), bytes.size()) != stat.crc) {
    throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: its CRC-32 does not match its bytes"};
  }
  return bytes;
}

// The bytes of the entry `name` (found without regard to case, as part
// names are) of the package of `packageBytes` bytes; nothing if there is
// none.
std::optional<std::string> readEntry(zip_t* archive, const std::string& name, std::size_t maxBytes,
                                     std::size_t packageBytes) {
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
  // A package holds its parts stored or deflated. Another method is refused
  // here, as what libzip can inflate depends on how it was built (Debian's
  // reads bzip2, the Windows build's does not), and a document must read
  // alike on every system.
  const bool methodKnown = (stat.valid & ZIP_STAT_COMP_METHOD) != 0;
  if (methodKnown && stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
    throw Refused{Refusal::kMalformed, "zip part " + name + " is compressed with method " +
                                           std::to_string(stat.comp_method) + ", which no Office package uses"};
  }
  // A stored part's bytes lie in the package: a size beyond it is refused
  // before anything is allocated for it.
  if (methodKnown && stat.comp_method == ZIP_CM_STORE && stat.size > packageBytes) {
    throw Refused{Refusal::kMalformed, "zip part " + name + " is damaged: its size is past the package"};
  }
  // A deflated entry without encryption is inflated here; any other (a
  // stored one, an encrypted one) is read through libzip, which checks or
  // refuses it as it does.
  constexpr zip_uint64_t kDirectoryFields =
      ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((stat.valid & kDirectoryFields) == kDirectoryFields && stat.comp_method == ZIP_CM_DEFLATE &&
      stat.encryption_method == ZIP_EM_NONE) {
    return inflateEntry(archive, static_cast<zip_uint64_t>(index), stat, name, packageBytes);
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

// The item at `path` in `file`, or none where there is none.
Item itemAt(libolecf_file_t* file, std::string_view path) {
  const std::string name = libraryPath(path);
  libolecf_item_t* item = nullptr;
  OlecfError error;
  const int found = libolecf_file_get_item_by_utf8_path(file, reinterpret_cast<const std::uint8_t*>(name.data()),
                                                        name.size(), &item, &error.error);
  if (found == -1) throw Refused{Refusal::kMalformed, "a damaged compound file: " + olecfMessage(error)};
  return Item(item);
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
  const std::optional<std::string> rootRels = readEntry(archive.get(), "_rels/.rels", limits.partBytes, package.size());
  if (!rootRels) throw Refused{Refusal::kNotOffice, "a zip file, but no Office package: it has no _rels/.rels"};
  const std::optional<std::string> main = relationshipTarget("_rels/.rels", *rootRels, "/officeDocument");
  if (!main) throw Refused{Refusal::kNotOffice, "a zip file, but no Office package: it names no main part"};
  const std::string mainPart = resolvePartName("", *main);
  const std::string_view folder = folderOf(mainPart);
  const std::string mainRelsName = std::string(folder) + "_rels/" + mainPart.substr(folder.size()) + ".rels";
  const std::optional<std::string> mainRels = readEntry(archive.get(), mainRelsName, limits.partBytes, package.size());
  if (!mainRels) return std::nullopt;
  const std::optional<std::string> project = relationshipTarget(mainRelsName, *mainRels, "/relationships/vbaProject");
  if (!project) return std::nullopt;
  const std::string projectPart = resolvePartName(folder, *project);
  std::optional<std::string> bytes = readEntry(archive.get(), projectPart, limits.partBytes, package.size());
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

bool CompoundFile::has(std::string_view path) const { return itemAt(handles_->file, path) != nullptr; }

std::string CompoundFile::read(std::string_view path, std::size_t maxBytes) const {
  const Item owned = itemAt(handles_->file, path);
  if (owned == nullptr) throw Refused{Refusal::kMalformed, "stream " + std::string(path) + " is missing"};
  libolecf_item_t* const item = owned.get();
  OlecfError error;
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
