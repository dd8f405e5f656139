// The built vbfmt on Office documents: --check, --diff and standard output
// on workbooks the tests build (office_support) and on the real fixture
// workbook, each module named DOCUMENT/NAME.EXT with the line the VB editor
// shows; the refusals (-i, a file that is no document, encrypted, legacy
// PowerPoint, malformed); --textconv, also as git's diff driver in a real
// repository; and --extract, which never overwrites a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "office_support.h"
#include "support.h"

namespace vbfmt {

namespace fs = std::filesystem;

namespace {

TestModule module(std::string name, std::string kindLine, std::string source) {
  return TestModule{std::move(name), std::move(kindLine), std::move(source)};
}

std::string workbook(const std::vector<TestModule>& modules) {
  return workbookPackage(compoundFile(projectStreams(modules, {})));
}

// A workbook with a module to indent, one already indented, and a class
// with a member attribute and a character of code page 1252 (e acute).
const std::vector<TestModule> kModules = {
    module("ThisWorkbook", "Document=", "Attribute VB_Name = \"ThisWorkbook\"\r\nOption Explicit\r\n"),
    module("Module1", "Module=", "Attribute VB_Name = \"Module1\"\r\nSub Main()\r\nx = 1\r\nEnd Sub\r\n"),
    module("Item", "Class=",
           "Attribute VB_Name = \"Item\"\r\nPublic Property Get Value() As String\r\n"
           "Attribute Value.VB_UserMemId = 0\r\n    Value = \"caf\xE9\"\r\nEnd Property\r\n"),
};

// Attribute lines on lines 1 and 3: line 6 is line 4 in the VB editor.
const std::vector<TestModule> kBroken = {
    module("Broken", "Module=",
           "Attribute VB_Name = \"Broken\"\r\nSub B()\r\nAttribute B.VB_Description = \"b\"\r\n"
           "    y = 1\r\n    If y Then\r\nEnd Sub\r\n"),
};

const std::vector<TestModule> kTidy = {
    module("Tidy", "Module=", "Attribute VB_Name = \"Tidy\"\r\nSub T()\r\n    t = 1\r\nEnd Sub\r\n"),
};

// Module names that are no safe file names, for --extract.
const std::vector<TestModule> kUnsafeNames = {
    module("Fine", "Module=", "Attribute VB_Name = \"Fine\"\r\n"),
    module("..", "Module=", "Attribute VB_Name = \"..\"\r\n"),
};

// Module names with a line break, an escape, a tab and a CR: a module to
// indent and one with a fault. Lists, messages and --textconv headers
// show them as \xNN, so that each stays one line; a diff's header quotes
// them itself.
const std::vector<TestModule> kOddNames = {
    module("Line\nBreak\x1B", "Module=", "Attribute VB_Name = \"Odd\"\r\nSub Main()\r\nx = 1\r\nEnd Sub\r\n"),
    module("Tab\tCR\r", "Module=", kBroken[0].source),
};

// What --textconv and standard output give for kModules: the stored text,
// or the formatted one, in UTF-8 with LF line ends.
std::string textOfModules(bool formatted) {
  return "==> ThisWorkbook.cls <==\nAttribute VB_Name = \"ThisWorkbook\"\nOption Explicit\n"
         "==> Module1.bas <==\nAttribute VB_Name = \"Module1\"\nSub Main()\n" +
         std::string(formatted ? "    x = 1\n" : "x = 1\n") +
         "End Sub\n"
         "==> Item.cls <==\nAttribute VB_Name = \"Item\"\nPublic Property Get Value() As String\n"
         "Attribute Value.VB_UserMemId = 0\n    Value = \"caf\xC3\xA9\"\nEnd Property\n";
}

class OfficeCliTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    writeBytes(base_ / ".editorconfig", "root = true\n");
    write("Book1.xlsm", workbook(kModules));
    write("Broken.xlsm", workbook(kBroken));
    write("Tidy.xlsm", workbook(kTidy));
    write("Unsafe.xlsm", workbook(kUnsafeNames));
    write("Odd.xlsm", workbook(kOddNames));
    // Office 97 kept a module's name in the code page alone (e acute in 1252).
    write("Old.xlsm",
          workbookPackage(compoundFile(projectStreams(
              {module("Caf\xE9", "Module=", "Attribute VB_Name = \"Caf\xE9\"\r\nSub A()\r\nx\r\nEnd Sub\r\n")},
              {.unicodeRecords = false}))));
    write("NoProject.xlsx",
          zipFile({{"[Content_Types].xml", "<Types/>"},
                   {"_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Target=\"xl/workbook.xml\" Type=\"http://schemas.openxmlformats.org/"
                    "officeDocument/2006/relationships/officeDocument\"/></Relationships>"},
                   {"xl/workbook.xml", "<workbook/>"}}));
    write("Text.xlsm", "Sub Main()\r\nEnd Sub\r\n");
    write("Report.doc", "just text, no compound file\n");
    write("Encrypted.xlsm",
          compoundFile({{"EncryptionInfo", std::string(200, 'i')}, {"EncryptedPackage", std::string(5000, 'e')}}));
    write("Slides.ppt", compoundFile({{"PowerPoint Document", std::string(300, 'p')}, {"Current User", "u"}}));
    write("Truncated.xlsm", workbook(kModules).substr(0, 300));
    // Stored on a Mac: LF alone.
    // A tree with a tidy source file and documents, for folder walks.
    write("tree/a.bas", "Sub A()\r\n    a = 1\r\nEnd Sub\r\n");
    write("tree/Book.xlsm", workbook(kModules));
    write("tree/sub/Tidy.XLSM", workbook(kTidy));
    write("Mac.xlsm", workbook({module("Mac", "Module=", "Attribute VB_Name = \"Mac\"\nSub M()\nm\nEnd Sub\n")}));
  }

  void write(const std::string& path, std::string_view bytes) {
    fs::create_directories((work_ / path).parent_path());
    writeBytes(work_ / path, bytes);
  }

  Outcome run(const std::vector<std::string>& args, const std::optional<std::string>& input = {}) {
    return runProgram({.binary = VBFMT_BINARY, .args = args, .folder = work_, .input = input});
  }

  ScratchFolder scratch_{"vbfmt-office-test"};
  fs::path base_ = scratch_.path();
  fs::path work_ = base_ / "work";
};

// ---- Checking, diffing, printing and refusing ------------------------------------------

struct RunCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // exactly, or with a leading '~', a part of it
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class OfficeRun : public OfficeCliTest, public testing::WithParamInterface<RunCase> {};

TEST_P(OfficeRun, GivesItsOutputAndStatus) {
  const RunCase& c = GetParam();
  const std::string before = readBytes(work_ / "Book1.xlsm");
  const Outcome outcome = run(c.args);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  if (c.err.starts_with("~")) {
    EXPECT_NE(outcome.err.find(c.err.substr(1)), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  } else {
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_EQ(readBytes(work_ / "Book1.xlsm"), before) << "a document is never written";
}

const char* const kModule1Diff =
    "--- Book1.xlsm/Module1.bas\t\n"
    "+++ Book1.xlsm/Module1.bas\t\n"
    "@@ -1,4 +1,4 @@\n"
    " Attribute VB_Name = \"Module1\"\r\n"
    " Sub Main()\r\n"
    "-x = 1\r\n"
    "+    x = 1\r\n"
    " End Sub\r\n";

INSTANTIATE_TEST_SUITE_P(
    Documents, OfficeRun,
    testing::Values(
        RunCase{"CheckListsTheModulesThatWouldChange", {"--check", "Book1.xlsm"}, 1, "Book1.xlsm/Module1.bas\n", ""},
        RunCase{"CheckOfATidyDocument", {"--check", "Tidy.xlsm"}, 0, "", ""},
        RunCase{"NamesInTheCodePageAloneAreShownInUtf8", {"--check", "Old.xlsm"}, 1, "Old.xlsm/Caf\xC3\xA9.bas\n", ""},
        RunCase{"CheckNamesEachModuleVerbosely",
                {"--check", "-v", "Book1.xlsm"},
                1,
                "Book1.xlsm/Module1.bas\n",
                "vbfmt: Book1.xlsm/ThisWorkbook.cls: unchanged\nvbfmt: Book1.xlsm/Module1.bas: would change\n"
                "vbfmt: Book1.xlsm/Item.cls: unchanged\n"},
        RunCase{"FaultWithTheLineOfTheVbEditor",
                {"--check", "Broken.xlsm"},
                2,
                "",
                "vbfmt: Broken.xlsm/Broken.bas:6: 'End Sub' closes 'If' opened at line 5 (line 4 in the VB editor)\n"},
        RunCase{"DocumentsAndFilesTogether",
                {"--check", "Tidy.xlsm", "Book1.xlsm", "Broken.xlsm"},
                2,
                "Book1.xlsm/Module1.bas\n",
                "vbfmt: Broken.xlsm/Broken.bas:6: 'End Sub' closes 'If' opened at line 5 (line 4 in the VB editor)\n"},
        RunCase{"DiffUnderTheModulesName", {"--diff", "Book1.xlsm"}, 1, kModule1Diff, ""},
        RunCase{"PrintedInTheTextconvLayout", {"Book1.xlsm"}, 0, textOfModules(true), ""},
        RunCase{"PrintedFromMac",
                {"Mac.xlsm"},
                0,
                "==> Mac.bas <==\nAttribute VB_Name = \"Mac\"\nSub M()\n    m\nEnd Sub\n",
                ""},
        RunCase{"InPlaceRefused",
                {"-i", "Book1.xlsm"},
                2,
                "",
                "vbfmt: Book1.xlsm: writing Office documents is not supported\n"},
        RunCase{"NoProjectIsNoError", {"--check", "NoProject.xlsx"}, 0, "", ""},
        RunCase{"NoProjectSaidVerbosely",
                {"--check", "-v", "NoProject.xlsx"},
                0,
                "",
                "vbfmt: NoProject.xlsx: the package has no VBA project; nothing to check\n"},
        RunCase{"TextWithAnOfficeExtension", {"--check", "Text.xlsm"}, 2, "", "~Text.xlsm: not an Office document"},
        RunCase{"PlainTextDoc", {"--diff", "Report.doc"}, 2, "", "~Report.doc: not an Office document"},
        RunCase{"Encrypted", {"--check", "Encrypted.xlsm"}, 2, "", "~Encrypted.xlsm: the document is encrypted"},
        RunCase{"LegacyPowerPoint", {"--check", "Slides.ppt"}, 2, "", "~Slides.ppt: legacy PowerPoint"},
        RunCase{"Malformed", {"--check", "Truncated.xlsm"}, 2, "", "~Truncated.xlsm: "},
        RunCase{"TextconvGivesTheStoredText", {"--textconv", "Book1.xlsm"}, 0, textOfModules(false), ""},
        RunCase{"TextconvOfNoProject", {"--textconv", "NoProject.xlsx"}, 0, "", ""},
        RunCase{"TextconvRefusesText", {"--textconv", "Text.xlsm"}, 2, "", "~Text.xlsm: not an Office document"},
        RunCase{"TextconvRefusesEncrypted", {"--textconv", "Encrypted.xlsm"}, 2, "", "~encrypted"},
        RunCase{"TextconvTakesOneDocument",
                {"--textconv", "Book1.xlsm", "Tidy.xlsm"},
                2,
                "",
                "vbfmt: --textconv takes one document\ntry 'vbfmt --help' for more information\n"},
        RunCase{"TextconvWithAnotherAction",
                {"--textconv", "--check", "Book1.xlsm"},
                2,
                "",
                "vbfmt: --textconv and --extract take no other action\ntry 'vbfmt --help' for more information\n"},
        // A folder walk finds no documents: its verdict stays what it was.
        RunCase{"FolderWalkLeavesDocumentsAlone", {"--check", "."}, 0, "", ""},
        RunCase{"FolderWalkWithOffice", {"--check", "--office", "tree"}, 1, "tree/Book.xlsm/Module1.bas\n", ""},
        RunCase{"FolderWalkWithOfficeVerbosely",
                {"--check", "--office", "-v", "tree/sub"},
                0,
                "",
                "vbfmt: tree/sub/Tidy.XLSM/Tidy.bas: unchanged\n"},
        RunCase{"InPlaceWalkLeavesDocumentsAlone", {"-i", "--office", "tree"}, 0, "", ""},
        RunCase{"OddNamesEscapedInListsAndMessages",
                {"--check", "-v", "Odd.xlsm"},
                2,
                "Odd.xlsm/Line\\x0ABreak\\x1B.bas\n",
                "vbfmt: Odd.xlsm/Line\\x0ABreak\\x1B.bas: would change\n"
                "vbfmt: Odd.xlsm/Tab\\x09CR\\x0D.bas:6: 'End Sub' closes 'If' opened at line 5 (line 4 in the VB "
                "editor)\n"},
        // A diff's header quotes the raw name itself, as git does.
        RunCase{"OddNamesQuotedInDiffs",
                {"--diff", "Odd.xlsm"},
                2,
                "--- \"Odd.xlsm/Line\\nBreak\\033.bas\"\t\n"
                "+++ \"Odd.xlsm/Line\\nBreak\\033.bas\"\t\n"
                "@@ -1,4 +1,4 @@\n"
                " Attribute VB_Name = \"Odd\"\r\n"
                " Sub Main()\r\n"
                "-x = 1\r\n"
                "+    x = 1\r\n"
                " End Sub\r\n",
                "~Odd.xlsm/Tab\\x09CR\\x0D.bas:6: "},
        RunCase{"OddNamesEscapedInTextconvHeaders",
                {"--textconv", "Odd.xlsm"},
                0,
                "==> Line\\x0ABreak\\x1B.bas <==\nAttribute VB_Name = \"Odd\"\nSub Main()\nx = 1\nEnd Sub\n"
                "==> Tab\\x09CR\\x0D.bas <==\nAttribute VB_Name = \"Broken\"\nSub B()\n"
                "Attribute B.VB_Description = \"b\"\n    y = 1\n    If y Then\nEnd Sub\n",
                ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(OfficeCliTest, DocumentOnStandardInput) {
  const Outcome outcome = run({"--check", "--stdin-filename", "In.xlsm", "-"}, workbook(kModules));
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.out, "In.xlsm/Module1.bas\n");
}

// The settings are those for DOCUMENT/NAME.EXT: a section for .bas files
// applies to standard modules, not to classes.
TEST_F(OfficeCliTest, EditorConfigSectionsApplyToModuleNames) {
  write(".editorconfig", "[*.bas]\nindent_size = 2\n[*.cls]\nindent_size = 8\n");
  const Outcome outcome = run({"Book1.xlsm"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Sub Main()\n  x = 1\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("        Value = \"caf"), std::string::npos) << outcome.out;
}

// vbfmt_office in .editorconfig asks for documents in folder walks, as
// --office does; --no-office overrides it.
TEST_F(OfficeCliTest, EditorConfigAsksForDocumentsInFolders) {
  write("tree/.editorconfig", "[*.{xlsm,XLSM}]\nvbfmt_office = true\n");
  const Outcome asked = run({"--check", "tree"});
  EXPECT_EQ(asked.status, 1) << asked.err;
  EXPECT_EQ(asked.out, "tree/Book.xlsm/Module1.bas\n");
  const Outcome overridden = run({"--check", "--no-office", "tree"});
  EXPECT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_EQ(overridden.out, "");
}

// ---- Extracting ----------------------------------------------------------------------

TEST_F(OfficeCliTest, ExtractWritesTheStoredBytesAndNeverOverwrites) {
  const Outcome first = run({"--extract", "out", "Book1.xlsm"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  for (const TestModule& m : kModules) {
    const std::string file = m.name + (m.kindLine == "Module=" ? ".bas" : ".cls");
    EXPECT_EQ(readBytes(work_ / "out" / file), m.source) << file;
  }
  write("out/Module1.bas", "mine\n");
  const Outcome again = run({"--extract", "out", "Book1.xlsm"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("out/Module1.bas: exists already; not overwritten"), std::string::npos) << again.err;
  EXPECT_EQ(readBytes(work_ / "out/Module1.bas"), "mine\n");
}

TEST_F(OfficeCliTest, ExtractRefusesUnsafeNamesAndWritesNothingOfTheDocument) {
  const Outcome outcome = run({"--extract", "out", "Unsafe.xlsm", "Tidy.xlsm"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "vbfmt: Unsafe.xlsm: module name '...bas' is no safe file name; nothing extracted\n");
  EXPECT_FALSE(fs::exists(work_ / "out/Fine.bas"));
  EXPECT_TRUE(fs::exists(work_ / "out/Tidy.bas")) << "the next document is still extracted";
}

// Names that would open a Windows device, or hold a character Windows
// refuses in a file name, are refused on every system, so that a document
// extracts alike everywhere.
TEST_F(OfficeCliTest, ExtractRefusesNamesThatAreNoFileOnWindows) {
  // Each name as the project stores it (code page 1252) and as a file name
  // (UTF-8).
  const struct {
    std::string stored;
    std::string file;
  } refused[] = {{"CON", "CON"},
                 {"nul", "nul"},
                 {"Aux", "Aux"},
                 {"prn", "prn"},
                 {"COM1", "COM1"},
                 {"lpt9", "lpt9"},
                 {"a?b", "a?b"},
                 {"a*b", "a*b"},
                 {"a<b", "a<b"},
                 {"a|b", "a|b"},
                 {"a\"b", "a\"b"},
                 {"NUL ", "NUL "},
                 {"con  ", "con  "},
                 {"CONIN$", "CONIN$"},
                 {"conout$", "conout$"},
                 {"COM\xB9", "COM\xC2\xB9"},
                 {"lpt\xB3", "lpt\xC2\xB3"}},
    written[] = {{"CONSOLE", "CONSOLE"}, {"COM0", "COM0"},   {"Com10", "Com10"},        {"NULL", "NULL"},
                 {"NUL x", "NUL x"},     {"CONIN", "CONIN"}, {"COM\xB4", "COM\xC2\xB4"}};
  for (const auto& name : refused) {
    write("Device.xlsm", workbook({module(name.stored, "Module=", "Attribute VB_Name = \"x\"\r\n")}));
    const Outcome outcome = run({"--extract", "out", "Device.xlsm"});
    EXPECT_EQ(outcome.status, 2) << name.file;
    EXPECT_EQ(outcome.err,
              "vbfmt: Device.xlsm: module name '" + name.file + ".bas' is no safe file name; nothing extracted\n");
    EXPECT_FALSE(fs::exists(work_ / "out")) << name.file;
  }
  for (const auto& name : written) {
    write("Device.xlsm", workbook({module(name.stored, "Module=", "Attribute VB_Name = \"x\"\r\n")}));
    const Outcome outcome = run({"--extract", "out", "Device.xlsm"});
    EXPECT_EQ(outcome.status, 0) << name.file << ": " << outcome.err;
    EXPECT_TRUE(fs::exists(work_ / "out" / utf8Path(name.file + ".bas"))) << name.file;
  }
}

// Two names that differ only in case are one file on Windows: the document
// is refused before anything is written, on every system.
TEST_F(OfficeCliTest, ExtractRefusesNamesThatDifferOnlyInCase) {
  const struct {
    std::string first;
    std::string second;
    std::string shown;
  } cases[] = {{"Foo", "foo", "foo.bas"}, {"MODULE1", "Module1", "Module1.bas"}, {"a_B", "A_b", "A_b.bas"}};
  for (const auto& c : cases) {
    write("Twice.xlsm", workbook({module(c.first, "Module=", "Attribute VB_Name = \"x\"\r\n"),
                                  module(c.second, "Module=", "Attribute VB_Name = \"y\"\r\n")}));
    const Outcome outcome = run({"--extract", "out", "Twice.xlsm"});
    EXPECT_EQ(outcome.status, 2) << c.first;
    EXPECT_EQ(outcome.err, "vbfmt: Twice.xlsm: two modules are named '" + c.shown + "'; nothing extracted\n");
    EXPECT_FALSE(fs::exists(work_ / "out")) << c.first;
  }
}

// The refusal names the module as lists do, on one line.
TEST_F(OfficeCliTest, ExtractRefusesOddNamesOnOneLine) {
  const Outcome outcome = run({"--extract", "out", "Odd.xlsm"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "vbfmt: Odd.xlsm: module name 'Line\\x0ABreak\\x1B.bas' is no safe file name; nothing extracted\n");
  EXPECT_FALSE(fs::exists(work_ / "out"));
}

// A folder that cannot be made is named with the reason, the same on every
// system.
TEST_F(OfficeCliTest, ExtractSaysWhyItsFolderCannotBeMade) {
  write("file", "text\n");
  const struct {
    std::string folder;
    std::string message;
  } cases[] = {{"missing/out", "vbfmt: missing/out: No such file or directory\n"},
               {"missing/deeper/out", "vbfmt: missing/deeper/out: No such file or directory\n"},
               {"file", "vbfmt: file: not a folder\n"}};
  for (const auto& c : cases) {
    const Outcome outcome = run({"--extract", c.folder, "Tidy.xlsm"});
    EXPECT_EQ(outcome.status, 2) << c.folder;
    EXPECT_EQ(outcome.err, c.message);
    EXPECT_FALSE(fs::exists(work_ / "missing")) << c.folder;
  }
}

TEST_F(OfficeCliTest, ExtractRefusesWhatIsNoDocument) {
  const Outcome outcome = run({"--extract", "out", "Text.xlsm"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "vbfmt: Text.xlsm: not an Office document: neither a zip package nor a compound file\n");
  EXPECT_FALSE(fs::exists(work_ / "out"));
}

// ---- The real workbook -----------------------------------------------------------------

// Each module of a document is checked as its extracted file would be:
// the same verdict, the same diff, under DOCUMENT/NAME.EXT instead of
// DIR/NAME.EXT.
TEST_F(OfficeCliTest, RealWorkbookChecksAsItsExtractedModules) {
  write("wb.xlsm", readBytes(fs::path(OFFICE_FIXTURES_DIR) / "stdVBA-testBuilder.xlsm"));
  const Outcome extract = run({"--extract", "wb", "wb.xlsm"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work_ / "wb")) ++files;
  EXPECT_EQ(files, 7U);
  for (const char* action : {"--check", "--diff"}) {
    const Outcome document = run({action, "wb.xlsm"});
    const Outcome folder = run({action, "wb"});
    EXPECT_EQ(document.status, folder.status) << action;
    EXPECT_LE(document.status, 1) << document.err;
    // The folder's files come in byte order, the document's in project
    // order: compare them as sets of lines.
    auto lines = [](std::string text, std::string_view from, std::string_view to) {
      std::vector<std::string> result;
      for (std::size_t at = from.empty() ? std::string::npos : text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
      std::size_t start = 0;
      for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      std::sort(result.begin(), result.end());
      return result;
    };
    EXPECT_EQ(lines(document.out, "wb.xlsm/", "wb/"), lines(folder.out, "", "")) << action;
  }
  const Outcome textconv = run({"--textconv", "wb.xlsm"});
  ASSERT_EQ(textconv.status, 0) << textconv.err;
  EXPECT_NE(textconv.out.find("==> ThisWorkbook.cls <==\nAttribute VB_Name = \"ThisWorkbook\"\n"), std::string::npos);
  EXPECT_NE(textconv.out.find("==> UserForm1.frm <==\n"), std::string::npos);
  EXPECT_EQ(textconv.out.find('\r'), std::string::npos);
}

// ---- git's diff driver ------------------------------------------------------------------

TEST_F(OfficeCliTest, GitDiffShowsMacroChangesAsText) {
  // The program runs by its path: git's is searched for on PATH.
  fs::path gitPath;
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path != nullptr ? path : ""; gitPath.empty() && !rest.empty();) {
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "git";
    if (!rest.substr(0, colon).empty() && fs::exists(candidate)) gitPath = candidate;
    rest.remove_prefix(std::min(colon + 1, rest.size()));
  }
  if (gitPath.empty()) GTEST_SKIP() << "skipped: no git on PATH";
  auto git = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", "user.name=t", "-c", "user.email=t@example.com"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram({.binary = gitPath,
                       .args = all,
                       .folder = work_,
                       .environment = {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null"}});
  };
  ASSERT_EQ(git({"init", "-q", "."}).status, 0);
  ASSERT_EQ(git({"config", "diff.vba.textconv", std::string(VBFMT_BINARY) + " --textconv"}).status, 0);
  write(".gitattributes", "*.xlsm diff=vba\n");
  ASSERT_EQ(git({"add", "Book1.xlsm", ".gitattributes"}).status, 0);
  ASSERT_EQ(git({"commit", "-q", "-m", "one"}).status, 0);
  std::vector<TestModule> changed = kModules;
  changed[1].source = "Attribute VB_Name = \"Module1\"\r\nSub Main()\r\n    x = 2\r\nEnd Sub\r\n";
  write("Book1.xlsm", workbook(changed));
  const Outcome diff = git({"diff", "--no-color", "Book1.xlsm"});
  ASSERT_EQ(diff.status, 0) << diff.err;
  EXPECT_NE(diff.out.find("-x = 1\n+    x = 2\n"), std::string::npos) << diff.out;
  EXPECT_EQ(diff.out.find("Binary files"), std::string::npos) << diff.out;
}

}  // namespace

}  // namespace vbfmt
