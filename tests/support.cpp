// Helpers shared by the tests that run the built programs, the same on
// every system: files read and written whole, running a program to its
// end, and finding the other commands a case needs.
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_TRUE(out.good()) << path;
}

fs::path utf8Path(std::string_view text) { return {std::u8string(text.begin(), text.end())}; }

Outcome runProgram(const Command& command) { return startProgram(command).wait(); }

bool haveCommand(const std::string& name) { return std::system(("command -v " + name + " > /dev/null").c_str()) == 0; }
