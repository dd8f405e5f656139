// vbgen: writes generated Visual Basic modules to standard output.
// Usage: vbgen BYTES [SEED] [--lf] [--strict]
//   --lf      LF line ends (default CR LF)
//   --strict  no comment goes on over a continued line
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generator.h"

int main(int argc, char** argv) {
  std::size_t bytes = 0;
  std::uint64_t seed = 1;
  bool lf = false;
  bool strict = false;
  int numbers = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lf") == 0) {
      lf = true;
    } else if (std::strcmp(argv[i], "--strict") == 0) {
      strict = true;
    } else if (numbers++ == 0) {
      bytes = static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10));
    } else {
      seed = std::strtoull(argv[i], nullptr, 10);
    }
  }
  if (numbers == 0) {
    std::fputs("usage: vbgen BYTES [SEED] [--lf] [--strict]\n", stderr);
    return 2;
  }
  const std::string text = generateModules(bytes, seed, !lf, strict);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("vbgen");
    return 1;
  }
  return 0;
}
