// Paths as the tool builds them: a directory argument, the platform's separator, a name.
#include "platform/platform.h"

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path.append(dir);
  path.push_back(kPathSeparator);
  path.append(name);
  return path;
}
