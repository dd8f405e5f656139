// Writes VBA projects (vbaProject.bin compound files) whose modules hold
// text outside ASCII, in three code pages, into the folder named as the
// argument: cpNNNN.bin for each. The LibreOffice check
// (office_libreoffice_check.py) puts each into a copy of the fixture
// workbook, so that its conversion from the code page to Unicode is tried
// too: the real workbooks' modules are all ASCII. Exits 1 if a file cannot
// be written.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "office_support.h"
#include "support.h"

namespace {

struct Project {
  const char* file;
  std::uint16_t codePage;
  std::vector<TestModule> modules;
};

// Accented Latin letters and the euro sign (0x80, where Latin-1 has a
// control) in 1252; Cyrillic in 1251; Japanese in 932, two bytes a
// character. A class and LF-only line ends too.
std::vector<Project> projects() {
  return {
      {"cp1252.bin",
       1252,
       {{"Module1", "Module=",
         "Attribute VB_Name = \"Module1\"\r\nSub Caf\xE9()\r\n    MsgBox \"\x80 5, na\xEFve, \xDF\"\r\nEnd Sub\r\n"},
        {"Class1", "Class=",
         "Attribute VB_Name = \"Class1\"\r\n' \xE0 la carte\r\nPublic Property Get Value() As String\r\n"
         "Attribute Value.VB_UserMemId = 0\r\n    Value = \"\xC6\xD8\xC5\"\r\nEnd Property\r\n"}}},
      {"cp1251.bin",
       1251,
       {{"Module1", "Module=",
         "Attribute VB_Name = \"Module1\"\n' \xCF\xF0\xE8\xE2\xE5\xF2\nSub A()\n    s = \"\xEC\xE8\xF0\"\nEnd Sub\n"}}},
      {"cp932.bin",
       932,
       {{"Module1", "Module=",
         "Attribute VB_Name = \"Module1\"\r\n' \x83\x65\x83\x58\x83\x67\r\nSub B()\r\n"
         "    s = \"\x93\xFA\x96\x7B\x8C\xEA\"\r\nEnd Sub\r\n"}}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: office_make_projects DIR\n");
    return 2;
  }
  for (const Project& project : projects()) {
    TestProjectShape shape;
    shape.codePage = project.codePage;
    const std::filesystem::path path = std::filesystem::path(argv[1]) / project.file;
    const std::string bytes = compoundFile(projectStreams(project.modules, shape));
    writeBytes(path, bytes);
    if (!std::filesystem::exists(path) || readBytes(path) != bytes) {
      std::fprintf(stderr, "%s: not written\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
