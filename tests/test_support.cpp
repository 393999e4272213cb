/*
 * Gives tests a temporary folder, whole-file reading and writing, the expected statement line, a
 * detached standard input and a count of open descriptors. TempFolder makes its folder on
 * construction and removes it on destruction, so paths from it hold only while it lives. The other
 * helpers are free functions that keep no state between calls.
 */
#include "test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "text_file.h"

namespace testing_support {

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("migrar-test-" + std::to_string(random()));
    // An existing folder gives false and leads to another number, so two tests never share one.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators skip no white space, so the bytes come back exactly; an empty file
  // gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Statement(std::string_view crm, std::string_view name) {
  return "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('" + std::string(crm) + "','" + std::string(name) +
         "','Medicina');\r\n";
}

void WithoutStandardInput(const std::function<void()>& action) {
#if defined(_WIN32)
  const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  platform::DetachStandardInput();
  action();
  SetStdHandle(STD_INPUT_HANDLE, saved);
#else
  // Saved before the detach, since descriptor 0 is restored from this copy.
  const int saved = dup(STDIN_FILENO);
  platform::DetachStandardInput();
  action();
  dup2(saved, STDIN_FILENO);
  close(saved);
#endif
}

#if !defined(_WIN32)
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
  }
  // Compare counts taken before and after an action to find descriptors left open.
  return count - 3;  // ".", ".." and the folder's own descriptor
}
#endif

}  // namespace testing_support
