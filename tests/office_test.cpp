// The VBA reader, case by case: the decompressor on chunks of every
// boundary size, raw and hand-built; the dir stream's records, with the
// odd ones; whole documents built by the tests (packages, compound files
// of Excel and Word, encrypted, PowerPoint, plain text, truncated, with
// looping sector chains, with parts that inflate past the limits, with a
// project part stored or damaged); and the real workbooks of the fixtures
// and of ../shared/office.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "office/decompress.h"
#include "office/project.h"
#include "office/reader.h"
#include "office_support.h"
#include "support.h"

namespace {

using office::ModuleKind;
using office::Refusal;

// ---- The decompressor -----------------------------------------------------------

// Text that compresses: numbered lines of a module.
std::string moduleText(std::size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) text += "    Debug.Print \"line " + std::to_string(line) + "\"\r\n";
  text.resize(bytes);
  return text;
}

// Bytes that do not compress.
std::string noise(std::size_t bytes) {
  std::mt19937 random(42);
  std::string text(bytes, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

struct RoundTripCase {
  const char* name;
  std::string text;
  bool rawChunks;  // whether compressing it gives raw chunks
  // Named in test lists by its name, not its bytes.
  friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }
};

class DecompressRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(DecompressRoundTrip, GivesBackTheText) {
  const RoundTripCase& c = GetParam();
  const std::string compressed = compressContainer(c.text);
  EXPECT_EQ(!c.text.empty() && (static_cast<unsigned char>(compressed[2]) & 0x80) == 0, c.rawChunks);
  const office::Decompressed result = office::decompress(compressed, 1 << 20);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Chunks, DecompressRoundTrip,
                         testing::Values(RoundTripCase{"Empty", "", false}, RoundTripCase{"OneByte", "A", false},
                                         RoundTripCase{"ChunkLessOne", moduleText(4095), false},
                                         RoundTripCase{"OneChunk", moduleText(4096), false},
                                         RoundTripCase{"ChunkAndOne", moduleText(4097), false},
                                         RoundTripCase{"ManyChunks", moduleText(100'000), false},
                                         RoundTripCase{"RunOfOneByte", std::string(10'000, 'a'), false},
                                         RoundTripCase{"IncompressibleChunk", noise(4096), true},
                                         RoundTripCase{"IncompressibleChunks", noise(std::size_t{3} * 4096), true},
                                         RoundTripCase{"RawThenCompressed", noise(4096) + moduleText(5000), true}),
                         [](const auto& info) { return info.param.name; });

struct DecompressCase {
  const char* name;
  std::string compressed;
  std::size_t maxBytes;
  std::string text;   // what it gives, when it gives something
  std::string error;  // a part of the reason it is refused, when it is
  // Named in test lists by its name, not its bytes.
  friend void PrintTo(const DecompressCase& c, std::ostream* out) { *out << c.name; }
};

class Decompress : public testing::TestWithParam<DecompressCase> {};

TEST_P(Decompress, GivesTheTextOrRefuses) {
  const DecompressCase& c = GetParam();
  const office::Decompressed result = office::decompress(c.compressed, c.maxBytes);
  if (c.error.empty()) {
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.text, c.text);
  } else {
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

// Hand-built chunks. A copy token's offset takes max(4, bits of the
// chunk's text so far) bits: after one byte, 4 bits of offset and 12 of
// length.
const std::string kNineAs("\x01\x03\xB0\x02\x61\x05\x00", 7);  // 'a', then copy 8 from 1 back
// 'a', 'b', 'c', then copy 3 from 3 back: a copy that just does not
// overlap what it writes.
const std::string kAbcTwice("\x01\x05\xB0\x08\x61\x62\x63\x00\x20", 9);
const std::string kRawChunk = std::string("\x01\xFF\x3F", 3) + std::string(4096, 'r');

INSTANTIATE_TEST_SUITE_P(
    HandBuilt, Decompress,
    testing::Values(
        DecompressCase{"LiteralThenOverlappingCopy", kNineAs, 100, "aaaaaaaaa", ""},
        DecompressCase{"LiteralsThenAdjacentCopy", kAbcTwice, 100, "abcabc", ""},
        DecompressCase{"AdjacentCopyPastTheLimit", kAbcTwice, 5, "", "the text is larger than 5 bytes"},
        DecompressCase{"RawChunk", kRawChunk, 5000, std::string(4096, 'r'), ""},
        DecompressCase{"LastChunkCutShortByTheData",
                       std::string("\x01\x10\xB0\x00"
                                   "abc",
                                   7),
                       100, "abc", ""},
        DecompressCase{"Empty", "", 100, "", "does not start with 0x01"},
        DecompressCase{"WrongSignature", std::string("\x02\x03\xB0\x02\x61\x05\x00", 7), 100, "", "0x01"},
        DecompressCase{"ChunkHeaderCutShort", std::string("\x01\x03", 2), 100, "", "header is cut short"},
        DecompressCase{"WrongChunkSignature",
                       std::string("\x01\x03\xA0\x00"
                                   "abc",
                                   7),
                       100, "", "wrong signature"},
        DecompressCase{"CopyBeforeAnyByte", std::string("\x01\x02\xB0\x01\x00\x00", 6), 100, "", "before its chunk"},
        DecompressCase{"CopyReachingBeforeTheChunk", std::string("\x01\x03\xB0\x02\x61\x00\x10", 7), 100, "",
                       "before its chunk"},
        DecompressCase{"CopyTokenCutShort", std::string("\x01\x02\xB0\x02\x61\x05", 6), 100, "", "cut short"},
        DecompressCase{"ChunkPastItsSize", std::string("\x01\x03\xB0\x02\x61\xFF\x0F", 7), 10'000, "",
                       "more than 4096 bytes"},
        DecompressCase{"RawChunkCutShort",
                       std::string("\x01\xFF\x3F"
                                   "abc",
                                   6),
                       100, "", "raw chunk"},
        DecompressCase{"TextPastTheLimit", kNineAs, 8, "", "larger than 8 bytes"},
        DecompressCase{"RawChunkPastTheLimit", kRawChunk, 4095, "", "larger than 4095 bytes"}),
    [](const auto& info) { return info.param.name; });

// ---- The dir stream -------------------------------------------------------------

TestModule module(std::string name, std::string kindLine, std::string source) {
  return TestModule{std::move(name), std::move(kindLine), std::move(source)};
}

std::string attributed(std::string_view name, std::string_view body) {
  return "Attribute VB_Name = \"" + std::string(name) + "\"\r\n" + std::string(body);
}

const std::vector<TestModule> kTwoModules = {
    module("Module1", "Module=", attributed("Module1", "Sub A()\r\nEnd Sub\r\n")),
    module("Sheet1", "Document=", attributed("Sheet1", "Option Explicit\r\n"))};

struct DirCase {
  const char* name;
  std::string dir;
  std::vector<std::string> streamNames;  // the modules' stream names, when it is read
  std::string error;                     // a part of the reason it is refused, when it is
  // Named in test lists by its name, not its bytes.
  friend void PrintTo(const DirCase& c, std::ostream* out) { *out << c.name; }
};

class Dir : public testing::TestWithParam<DirCase> {};

TEST_P(Dir, ListsTheModulesOrRefuses) {
  const DirCase& c = GetParam();
  const office::DirInfo info = office::parseDir(c.dir, 1000, 10);
  if (!c.error.empty()) {
    EXPECT_NE(info.error.find(c.error), std::string::npos) << info.error;
    EXPECT_TRUE(info.modules.empty());
    return;
  }
  EXPECT_EQ(info.error, "");
  EXPECT_EQ(info.codePage, 1252);
  std::vector<std::string> names;
  for (const office::DirModule& m : info.modules) {
    names.push_back(m.streamName);
    EXPECT_EQ(m.sourceOffset, 40u);
  }
  EXPECT_EQ(names, c.streamNames);
}

std::string dirOf(const std::vector<TestModule>& modules, bool unicode, bool compat) {
  return dirRecords(modules, TestProjectShape{unicode, compat, 1252});
}

// A record of `id` with `data`.
std::string dirRecord(std::uint16_t id, std::string_view data) {
  std::string out{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(data.size() >> (8 * i) & 0xFF));
  return out + std::string(data);
}

std::vector<TestModule> manyModules(int count) {
  std::vector<TestModule> modules;
  modules.reserve(count);
  for (int i = 0; i < count; ++i) modules.push_back(module("M" + std::to_string(i), "Module=", "x"));
  return modules;
}

INSTANTIATE_TEST_SUITE_P(
    Records, Dir,
    testing::Values(
        DirCase{"WithUnicodeRecords", dirOf(kTwoModules, true, false), {"Module1", "Sheet1"}, ""},
        DirCase{"Office97WithoutUnicodeRecords", dirOf(kTwoModules, false, false), {"Module1", "Sheet1"}, ""},
        DirCase{"CompatVersionRecord", dirOf(kTwoModules, true, true), {"Module1", "Sheet1"}, ""},
        DirCase{"UnknownRecordSkipped",
                dirRecord(0x7777, "whatever") + dirOf(kTwoModules, true, false),
                {"Module1", "Sheet1"},
                ""},
        DirCase{"NoTerminator",
                dirOf(kTwoModules, true, false).substr(0, dirOf(kTwoModules, true, false).size() - 6),
                {"Module1", "Sheet1"},
                ""},
        DirCase{"RecordPastTheEnd", dirRecord(0x0004, "VBAProject").substr(0, 12), {}, "runs past the stream"},
        DirCase{"RecordHeaderCutShort", dirRecord(0x0003, std::string("\xE4\x04", 2)) + "\x19", {}, "cut short"},
        DirCase{"CodePageOfWrongSize", dirRecord(0x0003, "abc"), {}, "code page record"},
        DirCase{"ModuleWithoutOffset",
                dirRecord(0x0019, "A") + dirRecord(0x001A, "A") + dirRecord(0x002B, ""),
                {},
                "no source offset"},
        DirCase{"ModuleWithoutStream",
                dirRecord(0x0019, "A") + dirRecord(0x0031, std::string(4, '\0')),
                {},
                "no stream name"},
        // Office 97: names in the code page alone, read through it.
        DirCase{"StreamNameBeyondAsciiWithoutUnicode",
                dirRecord(0x0003, std::string("\xE4\x04", 2)) + dirRecord(0x0019, "\xC4") + dirRecord(0x001A, "\xC4") +
                    dirRecord(0x0031, std::string("\x28\0\0\0", 4)),
                {"\xC3\x84"},
                ""},
        DirCase{"NameInACodePageWithoutConversion",
                dirRecord(0x0003, std::string("\xFF\xFF", 2)) + dirRecord(0x0019, "\xC4") + dirRecord(0x001A, "\xC4") +
                    dirRecord(0x0031, std::string("\x28\0\0\0", 4)),
                {},
                "code page 65535 cannot be converted"},
        DirCase{"TooManyModules", dirOf(manyModules(11), true, false), {}, "more than 10 modules"},
        DirCase{"TooManyRecords",
                std::string(std::size_t{6} * 1000, '\0') + dirOf(manyModules(10), false, false),
                {},
                "more than 1000 records"}),
    [](const auto& info) { return info.param.name; });

TEST(ProjectStream, TellsTheKindsApartAndStopsAtTheFirstSection) {
  const auto kinds = office::moduleKinds(
      "ID=\"{1}\"\r\nDocument=ThisWorkbook/&H00000000\r\nClass=Item\r\nBaseClass=Form1\r\nModule=Main\r\n"
      "Package={AC9F2F90-E877-11CE-9F68-00AA00574A4F}\r\n\r\n[Workspace]\r\nModule=Later\r\n");
  const std::map<std::string, ModuleKind, std::less<>> expected = {{"ThisWorkbook", ModuleKind::kDocument},
                                                                   {"Item", ModuleKind::kClass},
                                                                   {"Form1", ModuleKind::kForm},
                                                                   {"Main", ModuleKind::kStandard}};
  EXPECT_EQ(kinds, expected);
}

// ---- Whole documents -----------------------------------------------------------

struct ExpectedModule {
  std::string name;
  ModuleKind kind;
  std::string source;
};

std::vector<ExpectedModule> expectedOf(const std::vector<TestModule>& modules) {
  std::vector<ExpectedModule> expected;
  for (const TestModule& m : modules) {
    ModuleKind kind = ModuleKind::kStandard;
    if (m.kindLine == "Class=") kind = ModuleKind::kClass;
    if (m.kindLine == "Document=") kind = ModuleKind::kDocument;
    if (m.kindLine == "BaseClass=") kind = ModuleKind::kForm;
    expected.push_back({m.name, kind, m.source});
  }
  return expected;
}

struct DocumentCase {
  const char* name;
  std::string document;
  std::vector<ExpectedModule> modules;  // when it is read
  std::optional<Refusal> refusal;       // when it is refused
  std::string message;                  // a part of the refusal's message, or of the reason there is no project
  office::Limits limits = {};
  // Named in test lists by its name, not its bytes.
  friend void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }
};

class Document : public testing::TestWithParam<DocumentCase> {};

TEST_P(Document, IsReadOrRefused) {
  const DocumentCase& c = GetParam();
  const office::Reading reading = office::readProject(c.document, c.limits);
  if (c.refusal) {
    ASSERT_TRUE(reading.error.has_value());
    EXPECT_EQ(reading.error->refusal, *c.refusal) << reading.error->message;
    EXPECT_NE(reading.error->message.find(c.message), std::string::npos) << reading.error->message;
    EXPECT_EQ(reading.error->message.find('\n'), std::string::npos);
    return;
  }
  ASSERT_FALSE(reading.error.has_value()) << reading.error->message;
  if (!c.message.empty()) {
    EXPECT_NE(reading.project.noProjectReason.find(c.message), std::string::npos);
  }
  ASSERT_EQ(reading.project.modules.size(), c.modules.size());
  for (std::size_t i = 0; i < c.modules.size(); ++i) {
    EXPECT_EQ(reading.project.modules[i].name, c.modules[i].name);
    EXPECT_EQ(reading.project.modules[i].kind, c.modules[i].kind) << c.modules[i].name;
    EXPECT_EQ(reading.project.modules[i].source, c.modules[i].source) << c.modules[i].name;
  }
  if (!c.modules.empty()) {
    EXPECT_EQ(reading.project.codePage, 1252);
  }
}

// A source that does not compress, three chunks long: its stream is too
// large for the mini stream.
std::string bigSource() {
  std::string source = attributed("Main", "'");
  return source + noise(std::size_t{3} * 4096 - source.size());
}

const std::vector<TestModule> kAllKinds = {
    module("ThisWorkbook", "Document=", attributed("ThisWorkbook", "Option Explicit\r\n")),
    module("Main", "Module=", bigSource()),  // a stream of regular sectors
    module("Item", "Class=", attributed("Item", "Public Value As Long\r\n")),
    module("Form1", "BaseClass=", attributed("Form1", "Private Sub UserForm_Click()\r\nEnd Sub\r\n")),
    module("MacModule", "Module=", "Attribute VB_Name = \"MacModule\"\nSub A()\nEnd Sub\n"),  // LF alone
    module("Empty", "Module=", ""),
};

std::string vbaProjectBin(const std::vector<TestModule>& modules, const TestProjectShape& shape = {}) {
  return compoundFile(projectStreams(modules, shape));
}

// A vbaProject.bin whose module stream `Main` (in regular sectors) has a
// sector chain that comes back to itself.
std::string loopingModuleChain() {
  std::string file = vbaProjectBin(kAllKinds);
  // The big stream lies after the FAT, directory, mini FAT and mini stream
  // sectors: find its first sector from its directory entry ("Main").
  const std::string name("M\0a\0i\0n\0\0\0", 10);
  const std::size_t entry = file.find(name, std::size_t{512} * (1 + kFirstDirectorySector));
  const auto start = static_cast<std::uint32_t>(static_cast<unsigned char>(file[entry + 116]) |
                                                static_cast<unsigned char>(file[entry + 117]) << 8);
  const std::size_t second = fatEntryOffset(start + 1);
  file[second] = static_cast<char>(start & 0xFF);
  file[second + 1] = static_cast<char>(start >> 8);
  file[second + 2] = file[second + 3] = 0;
  return file;
}

// A compound file whose directory chain comes back to itself.
std::string loopingDirectoryChain() {
  std::string file = vbaProjectBin(kAllKinds);
  const std::size_t at = fatEntryOffset(kFirstDirectorySector);
  file[at] = static_cast<char>(kFirstDirectorySector);
  file[at + 1] = file[at + 2] = file[at + 3] = 0;
  return file;
}

// A compound file whose header counts four billion mini FAT sectors.
std::string hugeSectorCount() {
  std::string file = vbaProjectBin(kTwoModules);
  file.replace(0x40, 4, "\xFF\xFF\xFF\xFF");
  return file;
}

office::Limits smallParts() {
  office::Limits limits;
  limits.partBytes = std::size_t{64} * 1024;
  return limits;
}

office::Limits fewModules() {
  office::Limits limits;
  limits.modules = 3;
  return limits;
}

office::Limits smallSources() {
  office::Limits limits;
  limits.sourceBytes = 4000;
  return limits;
}

std::string zipBomb() {
  std::string project = vbaProjectBin(kTwoModules);
  project += std::string(8 << 20, '\0');  // inflates to 8 MB from a few kilobytes
  return workbookPackage(project);
}

// ---- Damaged zip entries ----
// A made workbook with one field of its project part's entry changed: the
// CRC-32 or the size, alike in the entry's local header and its central
// directory record, so that the two agree and only the bytes tell; or a
// byte of its compressed data.

constexpr std::string_view kProjectEntry = "xl/vbaProject.bin";

std::uint32_t getLe(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void setLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The offset of the header of `signature` whose name, at `nameAt` from its
// start, is kProjectEntry.
std::size_t projectHeader(const std::string& zip, std::string_view signature, std::size_t nameAt) {
  for (std::size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1)) {
    if (zip.compare(at + nameAt, kProjectEntry.size(), kProjectEntry) == 0) return at;
  }
  ADD_FAILURE() << "no header of " << kProjectEntry;
  return 0;
}

// A field of an entry's local header, and where it lies there and in the
// entry's central directory record.
struct EntryField {
  std::size_t local;
  std::size_t central;
};
constexpr EntryField kMethodField{8, 10};
constexpr EntryField kCrcField{14, 16};
constexpr EntryField kCompressedSizeField{18, 20};
constexpr EntryField kSizeField{22, 24};

// A workbook of kTwoModules, its project stored as `method` gives, whose
// project entry's `field` is `change`d, given the field's value and the
// package's size. A two-byte field takes the two bytes after it along.
std::string projectEntryChanged(EntryField field, std::uint32_t (*change)(std::uint32_t, std::size_t),
                                ZipMethod method = ZipMethod::kDeflate) {
  std::string zip = workbookPackage(vbaProjectBin(kTwoModules), method);
  const std::size_t local = projectHeader(zip, "PK\x03\x04", 30) + field.local;
  const std::size_t central = projectHeader(zip, "PK\x01\x02", 46) + field.central;
  setLe32(zip, local, change(getLe(zip, local, 4), zip.size()));
  setLe32(zip, central, change(getLe(zip, central, 4), zip.size()));
  return zip;
}

// A workbook of kTwoModules with a byte amid its project's compressed data
// changed, stored as `method` gives.
std::string projectDataChanged(ZipMethod method) {
  std::string zip = workbookPackage(vbaProjectBin(kTwoModules), method);
  const std::size_t local = projectHeader(zip, "PK\x03\x04", 30);
  const std::size_t data = local + 30 + getLe(zip, local + 26, 2) + getLe(zip, local + 28, 2);
  zip[data + getLe(zip, local + kCompressedSizeField.local, 4) / 2] ^= 0x20;
  return zip;
}

// The made workbooks hold their project as they are asked to, so that the
// cases above read each way.
TEST(MadeWorkbook, HoldsItsProjectDeflatedOrStored) {
  const struct {
    ZipMethod method;
    std::uint32_t field;  // the method field's value: 8 deflated, 0 stored
  } cases[] = {{ZipMethod::kDeflate, 8}, {ZipMethod::kStore, 0}};
  for (const auto& c : cases) {
    const std::string zip = workbookPackage(vbaProjectBin(kTwoModules), c.method);
    EXPECT_EQ(getLe(zip, projectHeader(zip, "PK\x03\x04", 30) + kMethodField.local, 2), c.field);
    EXPECT_EQ(getLe(zip, projectHeader(zip, "PK\x01\x02", 46) + kMethodField.central, 2), c.field);
  }
}

// ---- Relationship parts ----

const std::string kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kMainType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const std::string kProjectType = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";

// A relationship part of the Relationship elements `relationships`, in the
// default namespace.
std::string rels(std::string_view relationships) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<Relationships xmlns='" + kRelationships + "'>" +
         std::string(relationships) + "</Relationships>";
}

std::string relationship(std::string_view type, std::string_view target) {
  return "<Relationship Id='r' Type='" + std::string(type) + "' Target='" + std::string(target) + "'/>";
}

// A workbook of kTwoModules whose root and main relationship parts are
// `rootRels` and `mainRels`, with its project stored as `projectPart`.
std::string packageWithRels(std::string rootRels, std::string mainRels, std::string projectPart = "xl/vbaProject.bin") {
  return zipFile({{"_rels/.rels", std::move(rootRels)},
                  {"xl/workbook.xml", "<workbook/>"},
                  {"xl/_rels/workbook.xml.rels", std::move(mainRels)},
                  {std::move(projectPart), vbaProjectBin(kTwoModules)}});
}

const std::string kRootRels = rels(relationship(kMainType, "xl/workbook.xml"));
const std::string kMainRels = rels(relationship(kProjectType, "vbaProject.bin"));

// Both parts with prefixes: the package's namespace under `p`, and an
// element of the same local name in another namespace first, which is no
// relationship of the package.
std::string prefixedPackage() {
  const std::string other = "<o:Relationship xmlns:o='urn:other' Type='" + kProjectType + "' Target='missing.bin'/>";
  const auto prefixed = [](std::string_view type, std::string_view target) {
    return "<p:Relationship Id='r' Type='" + std::string(type) + "' Target='" + std::string(target) + "'/>";
  };
  return packageWithRels("<p:Relationships xmlns:p='" + kRelationships + "'>" + prefixed(kMainType, "xl/workbook.xml") +
                             "</p:Relationships>",
                         "<p:Relationships xmlns:p='" + kRelationships + "'>" + other +
                             prefixed(kProjectType, "vbaProject.bin") + "</p:Relationships>");
}

// Entities that would expand a thousand-fold a level, used in a target.
std::string laughs() {
  std::string doctype = "<?xml version='1.0'?>\n<!DOCTYPE Relationships [\n<!ENTITY l0 'lol'>\n";
  for (int level = 1; level <= 9; ++level) {
    doctype += "<!ENTITY l" + std::to_string(level) + " '";
    for (int i = 0; i < 10; ++i) doctype += "&l" + std::to_string(level - 1) + ";";
    doctype += "'>\n";
  }
  return doctype + "]>\n<Relationships xmlns='" + kRelationships + "'>" + relationship(kMainType, "&l9;") +
         "</Relationships>";
}

INSTANTIATE_TEST_SUITE_P(
    Synthetic, Document,
    testing::Values(
        DocumentCase{"Workbook", workbookPackage(vbaProjectBin(kAllKinds)), expectedOf(kAllKinds), {}, ""},
        DocumentCase{"ProjectPartAlone", vbaProjectBin(kAllKinds), expectedOf(kAllKinds), {}, ""},
        DocumentCase{"ExcelCompoundDocument",
                     compoundFile(projectStreams(kAllKinds, {}, "_VBA_PROJECT_CUR/")),
                     expectedOf(kAllKinds),
                     {},
                     ""},
        DocumentCase{"WordCompoundDocument",
                     [] {
                       auto streams = projectStreams(kTwoModules, {false, false, 1252}, "Macros/");
                       streams.emplace_back("WordDocument", std::string(600, 'w'));
                       return compoundFile(streams);
                     }(),
                     expectedOf(kTwoModules),
                     {},
                     ""},
        DocumentCase{"Office97ProjectWithoutUnicodeRecords",
                     vbaProjectBin(kAllKinds, {false, false, 1252}),
                     expectedOf(kAllKinds),
                     {},
                     ""},
        DocumentCase{
            "CompatVersionRecord", vbaProjectBin(kAllKinds, {true, true, 1252}), expectedOf(kAllKinds), {}, ""},
        DocumentCase{"WorkbookWithoutProject",
                     zipFile({{"_rels/.rels",
                               "<Relationships xmlns='" + kRelationships +
                                   "'><Relationship Type='http://schemas.openxmlformats.org/officeDocument/"
                                   "2006/relationships/officeDocument' Target='/xl/workbook.xml'/></Relationships>"},
                              {"xl/workbook.xml", "<workbook/>"}}),
                     {},
                     {},
                     "no VBA project"},
        DocumentCase{"CompoundFileWithoutProject", compoundFile({{"WordDocument", "text"}}), {}, {}, "no VBA project"},
        DocumentCase{"PlainTextDoc", "This .doc is plain text.\r\n", {}, Refusal::kNotOffice, "not an Office document"},
        DocumentCase{"EmptyFile", "", {}, Refusal::kNotOffice, "not an Office document"},
        DocumentCase{
            "ZipWithoutRelationships", zipFile({{"readme.txt", "hello"}}), {}, Refusal::kNotOffice, "_rels/.rels"},
        DocumentCase{"EncryptedPackage",
                     compoundFile({{"EncryptionInfo", std::string(200, 'i')}, {"EncryptedPackage", noise(5000)}}),
                     {},
                     Refusal::kEncrypted,
                     "encrypted"},
        DocumentCase{"LegacyPowerPoint",
                     compoundFile({{"PowerPoint Document", std::string(300, 'p')}, {"Current User", "u"}}),
                     {},
                     Refusal::kLegacyPowerPoint,
                     "PowerPoint"},
        DocumentCase{
            "TruncatedZip", workbookPackage(vbaProjectBin(kTwoModules)).substr(0, 300), {}, Refusal::kMalformed, "zip"},
        DocumentCase{"TruncatedCompoundFile", vbaProjectBin(kAllKinds).substr(0, 3000), {}, Refusal::kMalformed, ""},
        DocumentCase{"LoopingModuleChain", loopingModuleChain(), {}, Refusal::kMalformed, ""},
        DocumentCase{"LoopingDirectoryChain", loopingDirectoryChain(), {}, Refusal::kMalformed, ""},
        DocumentCase{"SectorCountBeyondTheFile", hugeSectorCount(), {}, Refusal::kMalformed, "more sectors"},
        DocumentCase{"ZipBomb", zipBomb(), {}, Refusal::kTooLarge, "larger than 65536 bytes", smallParts()},
        DocumentCase{"StoredProject",
                     workbookPackage(vbaProjectBin(kAllKinds), ZipMethod::kStore),
                     expectedOf(kAllKinds),
                     {},
                     ""},
        DocumentCase{"ProjectCompressedWithBzip2",
                     projectEntryChanged(kMethodField, [](std::uint32_t, std::size_t) { return 12U; }),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is compressed with method 12, which no Office package uses"},
        DocumentCase{"ProjectCompressedWithLzma",
                     projectEntryChanged(kMethodField, [](std::uint32_t, std::size_t) { return 14U; }),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is compressed with method 14, which no Office package uses"},
        DocumentCase{"StoredProjectPastThePackage",
                     projectEntryChanged(
                         kSizeField, [](std::uint32_t, std::size_t package) { return std::uint32_t(package + 1); },
                         ZipMethod::kStore),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged: its size is past the package"},
        DocumentCase{"DeflatedProjectWithAnotherCrc",
                     projectEntryChanged(kCrcField, [](std::uint32_t crc, std::size_t) { return crc ^ 1U; }),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged: its CRC-32 does not match its bytes"},
        DocumentCase{"DeflatedProjectLongerThanItSays",
                     projectEntryChanged(kSizeField, [](std::uint32_t size, std::size_t) { return size - 1; }),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged: it inflates to more bytes than it says"},
        DocumentCase{"DeflatedProjectShorterThanItSays",
                     projectEntryChanged(kSizeField, [](std::uint32_t size, std::size_t) { return size + 1; }),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged: it inflates to fewer bytes than it says"},
        DocumentCase{"DeflatedProjectPastThePackage",
                     projectEntryChanged(kCompressedSizeField,
                                         [](std::uint32_t, std::size_t package) {
                                           return static_cast<std::uint32_t>(package + 1);
                                         }),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged: its compressed size is past the package"},
        // As large as the package, whose other entries come first: the
        // data would run past its end.
        DocumentCase{
            "DeflatedProjectPastTheEnd",
            projectEntryChanged(kCompressedSizeField,
                                [](std::uint32_t, std::size_t package) { return static_cast<std::uint32_t>(package); }),
            {},
            Refusal::kMalformed,
            "zip part xl/vbaProject.bin is damaged: its compressed data is cut short"},
        DocumentCase{"DeflatedProjectWithAChangedByte",
                     projectDataChanged(ZipMethod::kDeflate),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged: "},
        DocumentCase{"StoredProjectWithAChangedByte",
                     projectDataChanged(ZipMethod::kStore),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/vbaProject.bin is damaged"},
        DocumentCase{
            "TooManyModules", vbaProjectBin(kAllKinds), {}, Refusal::kMalformed, "more than 3 modules", fewModules()},
        DocumentCase{
            "SourcePastTheLimit", vbaProjectBin(kAllKinds), {}, Refusal::kTooLarge, "module Main", smallSources()},
        DocumentCase{"RelationshipsWithPrefixes", prefixedPackage(), expectedOf(kTwoModules), {}, ""},
        DocumentCase{
            "EntityInTarget",
            packageWithRels(kRootRels, rels(relationship(kProjectType, "vba&amp;Project.bin")), "xl/vba&Project.bin"),
            expectedOf(kTwoModules),
            {},
            ""},
        DocumentCase{"ExternalRelationshipSkipped",
                     packageWithRels(kRootRels, rels("<Relationship Id='x' Type='" + kProjectType +
                                                     "' Target='elsewhere.bin' TargetMode='External'/>" +
                                                     relationship(kProjectType, "vbaProject.bin"))),
                     expectedOf(kTwoModules),
                     {},
                     ""},
        DocumentCase{
            "RelationshipOutsideItsNamespace",
            packageWithRels("<Relationships>" + relationship(kMainType, "xl/workbook.xml") + "</Relationships>",
                            kMainRels),
            {},
            Refusal::kNotOffice,
            "names no main part"},
        DocumentCase{"MalformedRootRelationships",
                     packageWithRels(rels(relationship(kMainType, "xl/workbook.xml")) + "<Relationships>", kMainRels),
                     {},
                     Refusal::kMalformed,
                     "zip part _rels/.rels is not well-formed XML (line 2: junk after document element)"},
        DocumentCase{"MalformedMainRelationships",
                     packageWithRels(kRootRels, rels("<Relationship Type='" + kProjectType + "' Target='a<b'/>")),
                     {},
                     Refusal::kMalformed,
                     "zip part xl/_rels/workbook.xml.rels is not well-formed XML (line 2: not well-formed"},
        DocumentCase{"EmptyRelationships",
                     packageWithRels("", kMainRels),
                     {},
                     Refusal::kMalformed,
                     "zip part _rels/.rels is not well-formed XML (line 1: no element found)"},
        DocumentCase{"DoctypeWithEntities",
                     packageWithRels(laughs(), kMainRels),
                     {},
                     Refusal::kMalformed,
                     "zip part _rels/.rels has a document type declaration"}),
    [](const auto& info) { return info.param.name; });

// A refusal names the module as one line, however its name is made.
TEST(Document, ModuleOffsetPastItsStreamIsRefused) {
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"Sheet1", "module Sheet1's source offset lies past its stream"},
      {"Sheet\n1\x1B", "module Sheet\\x0A1\\x1B's source offset lies past its stream"},
  };
  for (const auto& c : cases) {
    std::vector<TestModule> modules = kTwoModules;
    modules[1].name = c.name;
    modules[1].source = attributed(c.name, "Option Explicit\r\n");
    auto streams = projectStreams(modules, {});
    for (auto& [path, bytes] : streams) {
      if (path == "VBA/" + c.name) bytes.resize(20);  // shorter than its 40-byte cache
    }
    const office::Reading reading = office::readProject(compoundFile(streams));
    ASSERT_TRUE(reading.error.has_value()) << c.message;
    EXPECT_EQ(reading.error->refusal, Refusal::kMalformed);
    EXPECT_EQ(reading.error->message, c.message);
  }
}

TEST(ModuleExtension, FollowsTheKind) {
  EXPECT_EQ(office::moduleExtension(ModuleKind::kStandard), ".bas");
  EXPECT_EQ(office::moduleExtension(ModuleKind::kClass), ".cls");
  EXPECT_EQ(office::moduleExtension(ModuleKind::kDocument), ".cls");
  EXPECT_EQ(office::moduleExtension(ModuleKind::kForm), ".frm");
}

// ---- Real workbooks -------------------------------------------------------------

struct WorkbookCase {
  const char* file;
  bool inFixtures;  // in tests/fixtures/office, else only in ../shared/office
  std::size_t modules;
  std::vector<std::pair<std::string, ModuleKind>> some;  // modules it has, with their kinds
  // Named in test lists by its name, not its bytes.
  friend void PrintTo(const WorkbookCase& c, std::ostream* out) { *out << c.file; }
};

class RealWorkbook : public testing::TestWithParam<WorkbookCase> {};

TEST_P(RealWorkbook, ListsEveryModuleWithItsSource) {
  const WorkbookCase& c = GetParam();
  const std::filesystem::path path =
      std::filesystem::path(c.inFixtures ? OFFICE_FIXTURES_DIR : OFFICE_SAMPLES_DIR) / c.file;
  if (!c.inFixtures && !std::filesystem::exists(path)) GTEST_SKIP() << "skipped: " << path << " is not there";
  const office::Reading reading = office::readProject(readBytes(path));
  ASSERT_FALSE(reading.error.has_value()) << reading.error->message;
  EXPECT_EQ(reading.project.codePage, 1252);
  EXPECT_EQ(reading.project.modules.size(), c.modules);
  for (const office::Module& m : reading.project.modules) {
    EXPECT_TRUE(m.source.starts_with("Attribute VB_Name = \"" + m.name + "\"")) << m.name;
    // CR LF line ends throughout.
    for (std::size_t at = m.source.find('\n'); at != std::string::npos; at = m.source.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && m.source[at - 1] == '\r') << m.name << " byte " << at;
    }
  }
  for (const auto& expected : c.some) {
    const auto found = std::find_if(reading.project.modules.begin(), reading.project.modules.end(),
                                    [&](const office::Module& m) { return m.name == expected.first; });
    ASSERT_NE(found, reading.project.modules.end()) << expected.first;
    EXPECT_EQ(found->kind, expected.second) << expected.first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, RealWorkbook,
    testing::Values(WorkbookCase{"stdVBA-testBuilder.xlsm",
                                 true,
                                 7,
                                 {{"ThisWorkbook", ModuleKind::kDocument},
                                  {"Test", ModuleKind::kClass},
                                  {"UserForm1", ModuleKind::kForm},
                                  {"Module1", ModuleKind::kStandard}}},
                    WorkbookCase{"stdVBA-fullBuild.xlsm",
                                 false,
                                 21,
                                 {{"xlsProjectBuilder", ModuleKind::kDocument}, {"stdWindow", ModuleKind::kClass}}},
                    WorkbookCase{"VBA-Web-Example.xlsm",
                                 false,
                                 40,
                                 {{"MapsSheet", ModuleKind::kDocument},
                                  {"Maps", ModuleKind::kStandard},
                                  {"EmptyAuthenticator", ModuleKind::kClass}}},
                    WorkbookCase{"VBA-Web-Specs.xlsm",
                                 false,
                                 37,
                                 {{"Specs", ModuleKind::kStandard}, {"SpecAuthenticator", ModuleKind::kClass}}}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string_view(info.param.file)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

// A vbaProject part cut at every length a step apart: each cut is refused,
// or read as the whole part is (a cut past the last sector that holds
// data), and none crashes or hangs.
TEST(Document, CompoundFileTruncatedAnywhereIsRefusedOrReadWhole) {
  const std::string file = vbaProjectBin(kAllKinds);
  const office::Reading whole = office::readProject(file);
  ASSERT_FALSE(whole.error.has_value());
  for (std::size_t size = 0; size < file.size(); size += 61) {
    const office::Reading reading = office::readProject(std::string_view(file).substr(0, size));
    if (reading.error) continue;
    ASSERT_EQ(reading.project.modules.size(), whole.project.modules.size()) << "cut at " << size;
    for (std::size_t i = 0; i < whole.project.modules.size(); ++i) {
      EXPECT_EQ(reading.project.modules[i].source, whole.project.modules[i].source) << "cut at " << size;
    }
  }
}

// The fixture cut at every length a step apart: each is refused, and
// none crashes or hangs.
TEST(RealWorkbook, TruncatedAnywhereIsRefused) {
  const std::string workbook = readBytes(std::filesystem::path(OFFICE_FIXTURES_DIR) / "stdVBA-testBuilder.xlsm");
  ASSERT_FALSE(workbook.empty());
  std::size_t refused = 0;
  for (std::size_t size = 0; size < workbook.size(); size += 997) {
    const office::Reading reading = office::readProject(std::string_view(workbook).substr(0, size));
    refused += reading.error.has_value() ? 1 : 0;
  }
  // The zip's directory is at its end: no cut is a readable package.
  EXPECT_EQ(refused, (workbook.size() + 996) / 997);
}

}  // namespace
