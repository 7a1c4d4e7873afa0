// Paths as the tool builds them: a directory argument, the platform's separator, a name;
// and which names are FDC files.
#include "platform/platform.h"

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path.append(dir);
  path.push_back(kPathSeparator);
  path.append(name);
  return path;
}

bool endsWithFdc(std::string_view name) {
  if (name.size() < 4) return false;
  static const char kSuffix[] = ".fdc";
  for (size_t i = 0; i < 4; ++i) {
    char c = name[name.size() - 4 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}
