// Office documents built by the tests, so that each case of the VBA reader
// can be made from a few lines: a compressor for the containers the
// project's streams use, a writer of small compound files, a writer of zip
// packages (with libzip), and whole VBA projects from a list of modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// `text` as a compressed container: 4096-byte chunks, each compressed with
// the longest matches found, or raw where compressing does not pay (only a
// full chunk can be raw; a short incompressible last chunk is a test
// failure).
std::string compressContainer(std::string_view text);

// A compound file (version 3, 512-byte sectors) of the streams `streams`,
// each a path of names joined by '/' and its bytes; the storages the paths
// pass through are made as needed. Streams under 4096 bytes lie in the
// mini stream, as Office writes them.
std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams);

// The file offset of the FAT entry of `sector` in a file from compoundFile
// whose FAT has one sector, and the first sector of its directory.
std::size_t fatEntryOffset(std::uint32_t sector);
constexpr std::uint32_t kFirstDirectorySector = 1;

// How a zip file made here holds its entries' bytes.
enum class ZipMethod { kDeflate, kStore };

// A zip file of `entries`, each a name and its bytes, deflated or stored.
std::string zipFile(const std::vector<std::pair<std::string, std::string>>& entries,
                    ZipMethod method = ZipMethod::kDeflate);

// A module of a synthetic project.
struct TestModule {
  std::string name;
  std::string kindLine;         // the PROJECT stream's line: "Module=", "Class=", "Document=" or "BaseClass="
  std::string source;           // the text, stored compressed
  std::size_t cacheBytes = 40;  // compiled cache before the source (MODULEOFFSET)
};

// How a synthetic project's dir stream is written.
struct TestProjectShape {
  bool unicodeRecords = true;  // 0x0047, 0x0032 and the other Unicode forms, absent in Office 97
  bool compatVersion = false;  // the 0x004A record that newer Office writes
  std::uint16_t codePage = 1252;
};

// The streams of a VBA project's storage (PROJECT, VBA/dir, VBA/_VBA_PROJECT
// and a stream a module), each path prefixed with `storage` ("" for a
// vbaProject.bin, "_VBA_PROJECT_CUR/" for an .xls, "Macros/" for a .doc).
std::vector<std::pair<std::string, std::string>> projectStreams(const std::vector<TestModule>& modules,
                                                                const TestProjectShape& shape,
                                                                const std::string& storage = "");

// The dir stream's records, uncompressed, for a project of `modules`.
std::string dirRecords(const std::vector<TestModule>& modules, const TestProjectShape& shape);

// A macro-enabled workbook package around the vbaProject.bin `project`.
std::string workbookPackage(const std::string& project, ZipMethod method = ZipMethod::kDeflate);
