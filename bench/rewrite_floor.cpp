// rewrite_floor: the least that rewriting every source file of a tree
// safely costs, as the floor that vbfmt -i is measured against: each file
// read whole, its bytes written to a new file beside it and that renamed
// over it, on as many threads as vbfmt uses. Nothing is formatted, and no
// owner, attribute or right is carried over.
// Usage: rewrite_floor FOLDER
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/io.h"

namespace fs = std::filesystem;

namespace {

using common::readAll;
using common::writeAll;

// Reads `path` and renames a copy of it over it; false on a failure.
bool rewrite(const fs::path& path, std::string& text) {
  text.clear();
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const bool read = readAll(in, text) == 0;
  close(in);
  const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".floor");
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (!read || out < 0) return false;
  const bool written = writeAll(out, text) == 0;
  return close(out) == 0 && written && rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: rewrite_floor FOLDER\n", stderr);
    return 2;
  }
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(argv[1])) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < std::max(1U, std::thread::hardware_concurrency()); ++i) {
    threads.emplace_back([&] {
      std::string text;
      for (std::size_t item = next++; item < files.size(); item = next++) {
        if (!rewrite(files[item], text)) failed = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (failed) std::fputs("rewrite_floor: a file could not be rewritten\n", stderr);
  return failed ? 1 : 0;
}
