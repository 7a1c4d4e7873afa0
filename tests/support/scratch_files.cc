// Test support: scratch folders and whole files.
#include "tests/support/scratch_files.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string makeScratchDir(const std::string& parent) {
  const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
  std::string pattern = (base / "tarvexcov-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so `pattern` becomes the path of the folder it
  // made; on failure the result is empty.
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The temporary stream ends with this statement, which flushes and closes the file before the
  // function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}
