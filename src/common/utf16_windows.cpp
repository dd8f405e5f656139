// UTF-8 names in the programs, UTF-16 names for Windows.
#include <windows.h>

#include <climits>
#include <vector>

#include "common/utf16.h"

namespace common {

// Each conversion calls the system twice, first without a buffer to learn the length, then into a
// string of that size; the argument runner builds a narrow argv from such strings.
std::wstring toUtf16(std::string_view text) {
  // The system call takes an int length and fails on zero, so empty and oversized texts both give
  // an empty result.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string toUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  std::string narrow(
      static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);
  return narrow;
}

int runWithUtf8Arguments(int argc, wchar_t** argv, int (*program)(int, char**)) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(toUtf8(argv[i]));
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  // Pointers are taken only once all strings are in place, as a reallocation could move their
  // characters.
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  // A main function may rely on argv[argc] being null.
  pointers.push_back(nullptr);
  return program(argc, pointers.data());
}

}  // namespace common
