// The output folder's entries at the start of the run, held as the run's own names there.
#include "output/folder_entries.h"

#include <functional>

#include "platform/platform.h"

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The key of a name: its hash, in lower case.
size_t folded(const std::string& name) { return std::hash<std::string>()(lowerCase(name)); }

bool allAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A name whose stem holds "~" may be the short name of another entry ("CAPSUL~1.FDC"),
// which a listing does not show: it is looked up.
bool mayBeShortName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return name.find('~') < (dot == std::string::npos ? name.size() : dot);
}

}  // namespace

void FolderEntries::take(const std::string& dir, const std::vector<std::string>& outNames) {
  known_ = false;
  names_.clear();
  std::vector<std::string> listed;
  if (!listFolder(dir, listed)) return;
  names_.reserve(3 * outNames.size());
  for (const std::string& name : outNames) {
    // Two outputs whose names differ only in case may be one entry, the first one's output.
    const bool doubtful = !allAscii(name) || mayBeShortName(name) ||
                          names_.count(folded(name)) != 0;
    for (const std::string& own :
         {name, temporaryPathFor(name), workingPathFor(name)}) {
      bool& mayHold = names_[folded(own)];
      mayHold = mayHold || doubtful;
    }
  }
  for (const std::string& entry : listed) {
    // A name that other bytes than ASCII letters fold to may be any of the run's: where one
    // such entry could be an FDC file or one of its files, nothing is known.
    if (!allAscii(entry)) {
      const std::string end =
          lowerCase(entry.size() < 4 ? entry : entry.substr(entry.size() - 4));
      if (end.compare(0, 3, ".fd") == 0) return;
      continue;
    }
    const auto own = names_.find(folded(entry));
    if (own != names_.end()) own->second = true;
  }
  prefix_ = joinPath(dir, "");
  known_ = true;
}

bool FolderEntries::mayHold(const std::string& path) const {
  if (!known_ || path.compare(0, prefix_.size(), prefix_) != 0) return true;
  const std::string name = path.substr(prefix_.size());
  if (name.find(kPathSeparator) != std::string::npos) return true;
  const auto own = names_.find(folded(name));
  return own == names_.end() || own->second;
}
