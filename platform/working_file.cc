// The working file of an output: one fixed name beside it, so that a run interrupted while
// it assembled an output leaves nothing that the next run does not clear away.
#include "platform/file_io.h"
#include "platform/platform.h"

std::string workingPathFor(const std::string& target) { return target + ".tvxwork"; }

FILE* createWorkingFile(const std::string& target, std::string& workPath) {
  workPath = workingPathFor(target);
  for (int attempt = 0; attempt < 2; ++attempt) {
    FILE* file = fileHooks.open(workPath.c_str(), kWorkingFileMode);
    if (file != nullptr) return file;
    // Left by an interrupted run, or nothing there: after a removal, one more try.
    if (attempt == 0 && !fileHooks.remove(workPath.c_str())) break;
  }
  workPath.clear();
  return nullptr;
}
