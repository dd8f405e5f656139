// vbgen: writes generated Visual Basic modules to standard output.
// Usage: vbgen BYTES [SEED] [--lf]   (CR LF line ends unless --lf)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: vbgen BYTES [SEED] [--lf]\n", stderr);
    return 2;
  }
  const auto bytes = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
  const auto seed = argc > 2 && std::strcmp(argv[2], "--lf") != 0 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const bool lf = std::strcmp(argv[argc - 1], "--lf") == 0;
  const std::string text = generateModules(bytes, seed, !lf);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("vbgen");
    return 1;
  }
  return 0;
}
