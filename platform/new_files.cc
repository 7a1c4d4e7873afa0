// The files the tool creates beside an output or in the input folder: their names, and their
// creation as new files, never through an entry that already has the name.
#include "platform/file_io.h"
#include "platform/platform.h"

namespace {
std::string withLastCharacter(const std::string& path, char last) {
  std::string result = path;
  if (!result.empty()) result.back() = last;
  return result;
}
}  // namespace

std::string temporaryPathFor(const std::string& outPath) { return withLastCharacter(outPath, '_'); }

std::string workingPathFor(const std::string& outPath) { return withLastCharacter(outPath, '~'); }

FILE* createNewFile(const std::string& path, const char* mode) {
  // Whatever has the name goes first: a leftover of an interrupted run, or a link that
  // someone planted to have the tool write through it. The exclusive creation then fails
  // rather than follow a link that appeared in between.
  fileHooks.remove(path.c_str());
  return fileHooks.open(path.c_str(), mode);
}
