// Building Office documents for the tests of the VBA reader.
#include "office_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Appends the low `bytes` bytes of `value`, lowest first, whatever the host's byte order: 0x409 in
// four bytes becomes 09 04 00 00. Higher bits are dropped silently, so the caller picks a width
// that holds the value.
void putLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Overwrites bytes already in `out`, unlike putLe, so `at + bytes` must not pass its end.
void setLe(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// One chunk of at most 4096 bytes, compressed greedily: the body only.
std::string compressChunk(std::string_view chunk) {
  std::string body;
  std::size_t at = 0;
  while (at < chunk.size()) {
    // A flag byte leads each group of up to eight items. It is pushed as zero, all literals, and
    // its bits are set as matches are found, so its position has to be remembered. "aaaa" becomes
    // 02 61 00 00: a literal, then one match, marked by bit 1.
    const std::size_t flagAt = body.size();
    body.push_back(0);
    for (int bit = 0; bit < 8 && at < chunk.size(); ++bit) {
      // A match token has 16 bits shared between offset and length, and the split moves as the
      // chunk grows: 4 offset bits up to position 16, 5 from position 17, 12 near the end. A
      // decompressor derives the same split from its own output position, so this must depend on
      // `at` alone.
      const int bits = std::max(static_cast<int>(std::bit_width(at > 0 ? at - 1 : 0)), 4);
      const std::size_t maxOffset = std::min<std::size_t>(at, std::size_t{1} << bits);
      const std::size_t maxLength = std::min<std::size_t>((0xFFFFu >> bits) + 3, chunk.size() - at);
      std::size_t bestLength = 0;
      std::size_t bestOffset = 0;
      // A match may run past `at` into the bytes it is itself producing, which is how an offset of
      // 1 encodes a run of one character. At position 0 there is no offset to try, so the first
      // byte is a literal. On equal lengths the nearest match stays.
      for (std::size_t offset = 1; offset <= maxOffset; ++offset) {
        std::size_t length = 0;
        while (length < maxLength && chunk[at - offset + length] == chunk[at + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestOffset = offset;
        }
      }
      if (bestLength >= 3) {
        // Offset and length are stored less 1 and less 3, their smallest values, so a match under
        // three bytes has no encoding. At position 20, with 5 offset bits, offset 10 and length 6
        // give 9 << 11 | 3, or 0x4803.
        const auto token = static_cast<std::uint16_t>((bestOffset - 1) << (16 - bits) | (bestLength - 3));
        putLe(body, token, 2);
        body[flagAt] = static_cast<char>(body[flagAt] | 1 << bit);
        at += bestLength;
      } else {
        body.push_back(chunk[at++]);
      }
    }
  }
  return body;
}

// Names of a compound file compare by length, then by their upper case.
bool cfbNameLess(const std::string& a, const std::string& b) {
  // Length decides first, so "VBA" sorts before "PROJECT", the reverse of the order std::map keeps
  // the names in.
  if (a.size() != b.size()) return a.size() < b.size();
  std::string ua = a;
  std::string ub = b;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char above 0x7F can be.
  for (char& c : ua) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : ub) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ua < ub;
}

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// An entry of the directory tree. Nodes refer to each other by index into one vector, since
// pointers would dangle when it grows. `start` and `size` keep their defaults until the layout is
// settled, and for empty streams and storages they stay so.
struct Node {
  std::string name;
  int type = 2;  // 1 storage, 2 stream, 5 root
  std::string data;
  std::map<std::string, int> children;  // name to node index
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

// A chain of `count` sectors from `first` on in `fat`.
void chain(std::vector<std::uint32_t>& fat, std::uint32_t first, std::size_t count) {
  // With `first` 5 and `count` 3, entries 5 and 6 hold 6 and 7, and entry 7 ends the chain. A
  // count of 0 writes nothing.
  for (std::size_t i = 0; i < count; ++i) fat[first + i] = i + 1 == count ? kEndOfChain : first + i + 1;
}

// Rounds up: 513 bytes need two 512-byte sectors, and 0 bytes need none.
std::size_t sectorsFor(std::size_t bytes, std::size_t sector) { return (bytes + sector - 1) / sector; }

// Builds one 128-byte entry, each resize padding up to the next field's fixed offset. The name has
// 64 bytes as UTF-16 with its terminator, so it may be at most 31 characters; the stored length
// counts the terminator, making 8 for "VBA".
std::string directoryEntry(const Node& node, std::uint32_t left, std::uint32_t right, std::uint32_t child) {
  std::string entry;
  for (const char c : node.name) putLe(entry, static_cast<unsigned char>(c), 2);
  entry.resize(64, '\0');
  putLe(entry, node.name.size() * 2 + 2, 2);
  entry.push_back(static_cast<char>(node.type));
  entry.push_back(1);  // black
  putLe(entry, left, 4);
  putLe(entry, right, 4);
  putLe(entry, child, 4);
  entry.resize(116, '\0');  // class id, state bits, times
  putLe(entry, node.start, 4);
  putLe(entry, node.size, 8);
  return entry;
}

}  // namespace

// Empty text yields the signature byte alone.
std::string compressContainer(std::string_view text) {
  std::string out(1, '\x01');
  for (std::size_t at = 0; at < text.size(); at += 4096) {
    const std::string_view chunk = text.substr(at, 4096);
    const std::string body = compressChunk(chunk);
    if (body.size() <= 4096) {
      // The low 12 bits hold the chunk's whole size, header included, less 3: a 4-byte body gives
      // 0xB003, and a 4096-byte body just fits as 0xBFFF.
      putLe(out, 0xB000 | (body.size() + 2 - 3), 2);
      out += body;
    } else if (chunk.size() == 4096) {
      // Raw chunks have no flag bytes and a fixed size of 4096, which is why a shorter one cannot
      // take this branch.
      putLe(out, 0x3000 | 0x0FFF, 2);
      out += chunk;
    } else {
      // Up to 3640 bytes fit even with no match at all (3640 literals and 455 flag bytes make
      // 4095), so only a last chunk longer than that can get here.
      ADD_FAILURE() << "a short last chunk that does not compress";
    }
  }
  return out;
}

// Works in three passes: build the tree from the paths, give every stream and table its sectors,
// then write the sectors out. The last pass must follow the numbering of the second, because
// nothing but position in the file ties a sector to its number.
std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams) {
  std::vector<Node> nodes(1);
  nodes[0].name = "Root Entry";
  nodes[0].type = 5;
  for (const auto& [path, data] : streams) {
    int parent = 0;
    std::size_t at = 0;
    while (true) {
      const std::size_t slash = path.find('/', at);
      // Takes one name per turn: "VBA/dir" gives the storage "VBA", then the stream "dir" inside
      // it. A path given twice finds the same node, and the later data replaces the earlier.
      const std::string name = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      const auto found = nodes[parent].children.find(name);
      int index = 0;
      if (found != nodes[parent].children.end()) {
        index = found->second;
      } else {
        index = static_cast<int>(nodes.size());
        nodes[parent].children[name] = index;
        nodes.push_back(Node{name, slash == std::string::npos ? 2 : 1, {}, {}, kEndOfChain, 0});
      }
      if (slash == std::string::npos) {
        nodes[index].data = data;
        break;
      }
      parent = index;
      at = slash + 1;
    }
  }
  // The mini stream: the small streams, in 64-byte sectors.
  std::string mini;
  std::vector<std::uint32_t> miniFat;
  std::vector<int> big;
  // Starts after the root, whose own start and size describe the mini stream and are set further
  // down.
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    if (node.type != 2 || node.data.empty()) continue;
    node.size = node.data.size();
    // The limit must equal the cutoff written in the header, since a reader uses the size to
    // decide which table `start` refers to.
    if (node.data.size() >= 4096) {
      big.push_back(static_cast<int>(i));
      continue;
    }
    const std::size_t count = sectorsFor(node.data.size(), 64);
    // Here `start` counts 64-byte sectors within the mini stream, not sectors of the file. A
    // 100-byte stream takes two, and the padding to 128 bytes lets the next stream begin on a
    // boundary.
    node.start = static_cast<std::uint32_t>(miniFat.size());
    miniFat.resize(miniFat.size() + count);
    chain(miniFat, node.start, count);
    mini += node.data;
    mini.resize(miniFat.size() * 64, '\0');
  }
  const std::size_t dirSectors = sectorsFor(nodes.size() * 128, 512);
  const std::size_t miniFatSectors = sectorsFor(miniFat.size() * 4, 512);
  const std::size_t miniSectors = sectorsFor(mini.size(), 512);
  std::size_t bigSectors = 0;
  for (const int i : big) bigSectors += sectorsFor(nodes[i].data.size(), 512);
  const std::size_t others = dirSectors + miniFatSectors + miniSectors + bigSectors;
  // The FAT needs entries for its own sectors too, so its size depends on itself. At 128 entries a
  // sector, 127 other sectors fit with one FAT sector, while 128 need two.
  std::size_t fatSectors = 1;
  while (fatSectors * 128 < fatSectors + others) ++fatSectors;
  // The header has room for 109 FAT sector numbers, and no further list of them is written.
  EXPECT_LE(fatSectors, 109u) << "a compound file too large for the test writer";
  std::vector<std::uint32_t> fat(fatSectors * 128, kFree);
  std::uint32_t next = 0;
  // The FAT takes the first sectors, so a one-sector FAT is sector 0 and the directory starts at
  // sector 1, as kFirstDirectorySector and fatEntryOffset assume.
  for (std::size_t i = 0; i < fatSectors; ++i) fat[next++] = kFatSector;
  const std::uint32_t dirStart = next;
  chain(fat, next, dirSectors);
  next += dirSectors;
  const std::uint32_t miniFatStart = miniFatSectors > 0 ? next : kEndOfChain;
  chain(fat, next, miniFatSectors);
  next += miniFatSectors;
  if (miniSectors > 0) {
    nodes[0].start = next;
    nodes[0].size = mini.size();
  }
  chain(fat, next, miniSectors);
  next += miniSectors;
  for (const int i : big) {
    const std::size_t count = sectorsFor(nodes[i].data.size(), 512);
    nodes[i].start = next;
    chain(fat, next, count);
    next += count;
  }
  // The directory: each storage's children as a chain of right siblings, in
  // the order the format sorts them.
  std::string directory;
  std::vector<std::uint32_t> right(nodes.size(), kNoStream);
  std::vector<std::uint32_t> child(nodes.size(), kNoStream);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::vector<std::pair<std::string, int>> children(nodes[i].children.begin(), nodes[i].children.end());
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return cfbNameLess(a.first, b.first); });
    // The storage points to its first child, and the others hang off it through `right`; left
    // links stay empty. For "dir", "Module1" and "_VBA_PROJECT" the storage points to "dir", which
    // leads to the other two in turn.
    if (!children.empty()) child[i] = children[0].second;
    for (std::size_t c = 0; c + 1 < children.size(); ++c) right[children[c].second] = children[c + 1].second;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) directory += directoryEntry(nodes[i], kNoStream, right[i], child[i]);
  // Entries come four to a sector, so the last sector is filled up with unused ones. Their name
  // length is reset to 0, because directoryEntry counts a terminator even for an empty name.
  while (directory.size() % 512 != 0) {
    Node empty;
    empty.type = 0;
    empty.start = 0;
    std::string entry = directoryEntry(empty, kNoStream, kNoStream, kNoStream);
    setLe(entry, 64, 0, 2);
    directory += entry;
  }
  std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.resize(24, '\0');
  putLe(header, 0x003E, 2);
  putLe(header, 0x0003, 2);
  putLe(header, 0xFFFE, 2);
  // Sector sizes are stored as powers of two: 9 for 512 bytes and 6 for the 64-byte mini sectors.
  putLe(header, 9, 2);
  putLe(header, 6, 2);
  header.resize(44, '\0');
  putLe(header, fatSectors, 4);
  putLe(header, dirStart, 4);
  putLe(header, 0, 4);
  putLe(header, 4096, 4);
  putLe(header, miniFatStart, 4);
  putLe(header, miniFatSectors, 4);
  putLe(header, kEndOfChain, 4);
  putLe(header, 0, 4);
  // The fields so far take 76 bytes, and 109 numbers of 4 bytes bring the header to exactly 512,
  // where sector 0 begins.
  for (std::uint32_t i = 0; i < 109; ++i) putLe(header, i < fatSectors ? i : kFree, 4);
  std::string file = header;
  for (const std::uint32_t entry : fat) putLe(file, entry, 4);
  file += directory;
  std::string miniFatBytes;
  for (const std::uint32_t entry : miniFat) putLe(miniFatBytes, entry, 4);
  // Filling with 0xFF makes the unused entries read as kFree.
  miniFatBytes.resize(miniFatSectors * 512, '\xFF');
  file += miniFatBytes;
  mini.resize(miniSectors * 512, '\0');
  file += mini;
  for (const int i : big) {
    std::string data = nodes[i].data;
    data.resize(sectorsFor(data.size(), 512) * 512, '\0');
    file += data;
  }
  return file;
}

std::size_t fatEntryOffset(std::uint32_t sector) { return 512 + std::size_t{4} * sector; }

std::string zipFile(const std::vector<std::pair<std::string, std::string>>& entries, ZipMethod method) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The archive takes over one reference to the buffer and drops it on closing. The extra one
  // keeps the buffer alive so that the finished bytes can be read back.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  if (archive == nullptr) return {};
  for (const auto& [name, data] : entries) {
    // The last argument, 0, leaves the data owned by the caller. libzip reads it only in
    // zip_close, so `entries` must outlive that call, as a parameter does.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    EXPECT_GE(index, 0) << name;
    if (method == ZipMethod::kStore && index >= 0) {
      EXPECT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0) << name;
    }
  }
  // Compression and writing happen here, so the buffer holds the zip file only after this.
  EXPECT_EQ(zip_close(archive), 0);
  std::string bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  EXPECT_EQ(zip_source_stat(buffer, &stat), 0);
  EXPECT_EQ(zip_source_open(buffer), 0);
  bytes.resize(stat.size);
  EXPECT_EQ(zip_source_read(buffer, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

namespace {

void record(std::string& out, std::uint16_t id, std::string_view data) {
  putLe(out, id, 2);
  putLe(out, data.size(), 4);
  out += data;
}

std::string le(std::uint64_t value, int bytes) {
  std::string out;
  putLe(out, value, bytes);
  return out;
}

// Widens each byte to two, which is right for ASCII only.
std::string utf16(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) putLe(out, static_cast<unsigned char>(c), 2);
  return out;
}

}  // namespace

std::string dirRecords(const std::vector<TestModule>& modules, const TestProjectShape& shape) {
  std::string dir;
  record(dir, 0x0001, le(1, 4));  // PROJECTSYSKIND: 32-bit Windows
  if (shape.compatVersion) record(dir, 0x004A, le(2, 4));
  record(dir, 0x0002, le(0x409, 4));
  record(dir, 0x0014, le(0x409, 4));
  record(dir, 0x0003, le(shape.codePage, 2));
  record(dir, 0x0004, "VBAProject");
  record(dir, 0x0005, "");
  if (shape.unicodeRecords) record(dir, 0x0040, "");
  record(dir, 0x0006, "");
  if (shape.unicodeRecords) record(dir, 0x003D, "");
  record(dir, 0x0007, le(0, 4));
  record(dir, 0x0008, le(0, 4));
  // Written by hand because record() would store the true length, 6, where this record has a fixed
  // 4.
  putLe(dir, 0x0009, 2);  // PROJECTVERSION: says 4, holds 6
  putLe(dir, 4, 4);
  dir += le(1, 4) + le(7, 2);
  record(dir, 0x000C, "");
  if (shape.unicodeRecords) record(dir, 0x003C, "");
  record(dir, 0x000F, le(modules.size(), 2));
  record(dir, 0x0013, le(0xFFFF, 2));
  for (const TestModule& module : modules) {
    record(dir, 0x0019, module.name);
    if (shape.unicodeRecords) record(dir, 0x0047, utf16(module.name));
    // The stream name equals the module name, and projectStreams names the stream the same way;
    // the two must change together.
    record(dir, 0x001A, module.name);
    if (shape.unicodeRecords) record(dir, 0x0032, utf16(module.name));
    record(dir, 0x001C, "");
    if (shape.unicodeRecords) record(dir, 0x0048, "");
    // Tells the reader where the compressed source starts, so it must match the filler
    // projectStreams puts before it.
    record(dir, 0x0031, le(module.cacheBytes, 4));
    record(dir, 0x001E, le(0, 4));
    record(dir, 0x002C, le(0xFFFF, 2));
    // Only standard modules get 0x0021. Classes, documents and base classes share 0x0022, and just
    // the PROJECT stream tells them apart.
    record(dir, module.kindLine == "Module=" ? 0x0021 : 0x0022, "");
    record(dir, 0x002B, "");
  }
  record(dir, 0x0010, "");
  return dir;
}

std::vector<std::pair<std::string, std::string>> projectStreams(const std::vector<TestModule>& modules,
                                                                const TestProjectShape& shape,
                                                                const std::string& storage) {
  std::string project = "ID=\"{00000000-0000-0000-0000-000000000000}\"\r\n";
  for (const TestModule& module : modules) {
    project += module.kindLine + module.name + (module.kindLine == "Document=" ? "/&H00000000" : "") + "\r\n";
  }
  // The workspace section has a line shaped like a module's, but with no dir record or stream
  // behind it. A reader that took module lines from every section would list one too many.
  project += "Name=\"VBAProject\"\r\n\r\n[Workspace]\r\nModule=NotAModule\r\n";
  // The _VBA_PROJECT bytes are given with their length, since they contain nulls at which a plain
  // C string would end.
  std::vector<std::pair<std::string, std::string>> streams = {
      {storage + "PROJECT", project},
      {storage + "VBA/dir", compressContainer(dirRecords(modules, shape))},
      {storage + "VBA/_VBA_PROJECT", std::string("\xCC\x61\xFF\xFF\x00\x00\x00", 7)},
  };
  for (const TestModule& module : modules) {
    streams.emplace_back(storage + "VBA/" + module.name,
                         std::string(module.cacheBytes, '\xAA') + compressContainer(module.source));
  }
  return streams;
}

// The project is reached by following relationships: the package's to xl/workbook.xml, then the
// workbook's to vbaProject.bin, whose target is relative to xl/.
std::string workbookPackage(const std::string& project, ZipMethod method) {
  return zipFile({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                  {"_rels/.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                   "Target=\"xl/workbook.xml\"/></Relationships>"},
                  {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook/>"},
                  {"xl/_rels/workbook.xml.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId9\" "
                   "Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
                   "Target=\"vbaProject.bin\"/></Relationships>"},
                  {"xl/vbaProject.bin", project}},
                 method);
}

// libolecf 20181231 (Debian 12's) leaks some of what it read (a sector
// table, directory entries) when a file turns out damaged, as the tests'
// truncated and looping files are: faults of the library, of a bounded size
// per document, which would fail the tests under LeakSanitizer. Leaks of
// what the reader allocates itself are still reported. The sanitizer
// runtime calls this hook by its reserved name.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libolecf.so\n";
}
