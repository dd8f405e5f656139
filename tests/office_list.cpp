// Lists the VBA modules of the Office documents named as arguments, as the
// reader sees them, for the cross-check with an independent reader
// (office_olefile_check.py): a line per document ("document PATH CODEPAGE
// COUNT"), then a line per module ("module NAME EXTENSION BYTES FIRSTLINE"),
// fields separated by tabs. Exits 1 if a document is refused.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "office/reader.h"
#include "support.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const office::Reading reading = office::readProject(readBytes(argv[i]));
    if (reading.error) {
      std::fprintf(stderr, "%s: %s\n", argv[i], reading.error->message.c_str());
      status = 1;
      continue;
    }
    std::printf("document\t%s\t%u\t%zu\n", argv[i], static_cast<unsigned>(reading.project.codePage),
                reading.project.modules.size());
    for (const office::Module& module : reading.project.modules) {
      const std::string_view firstLine = std::string_view(module.source).substr(0, module.source.find_first_of("\r\n"));
      std::printf("module\t%s\t%s\t%zu\t%.*s\n", module.name.c_str(), office::moduleExtension(module.kind).data(),
                  module.source.size(), static_cast<int>(firstLine.size()), firstLine.data());
    }
  }
  return status;
}
