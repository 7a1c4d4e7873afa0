// Finding and reading the catalogue of a build without Qt.
#include "driver/catalogue_search.h"

#include <cstdio>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/platform.h"

namespace {

// A catalogue is a few kilobytes; a file far larger is not one, and is not read into memory.
constexpr size_t kLargestCatalogue = 16 * 1024 * 1024;

// The whole file, or false when it cannot be read or is larger than any catalogue.
bool readWholeFile(FILE* file, std::string& bytes) {
  char buffer[8192];
  for (;;) {
    const long got = platformFileHooks.read(file, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (bytes.size() + static_cast<size_t>(got) > kLargestCatalogue) return false;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

std::string localeNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name;
    for (const char* c = value; *c != '\0' && *c != '.' && *c != '@'; ++c)
      name.push_back(*c == '-' ? '_' : *c);
    if (name == "POSIX" || name.empty()) name = "C";
    return name;
  }
  return std::string();
}

std::vector<std::string> catalogueCandidates(const std::string& directory,
                                             const std::string& name) {
  std::string prefix = directory;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != kPathSeparator)
    prefix.push_back(kPathSeparator);
  std::vector<std::string> paths;
  std::string stem = name;
  for (;;) {
    paths.push_back(prefix + stem + ".qm");
    paths.push_back(prefix + stem);
    const size_t cut = stem.find_last_of("_.");
    if (cut == std::string::npos || cut == 0) return paths;
    stem.resize(cut);
  }
}

bool loadCatalogue(const std::string& directory, const std::string& name,
                   QmCatalogue& catalogue) {
  for (const std::string& path : catalogueCandidates(directory, name)) {
    FILE* file = platformFileHooks.open(path.c_str(), "rb");
    if (file == nullptr) continue;
    std::string bytes;
    const bool read = readWholeFile(file, bytes);
    platformFileHooks.close(file);
    return read && parseQmCatalogue(std::move(bytes), catalogue);
  }
  return false;
}
