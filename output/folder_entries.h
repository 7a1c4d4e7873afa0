// What the output folder held when the run began, so that a file's own names there (its
// output, temporary and working file) are looked up only where an entry had such a name: in a
// fresh folder no file makes a call that can only fail.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class FolderEntries {
 public:
  // Knows nothing: every name may be there.
  FolderEntries() = default;

  // Lists `dir`, in which the run places the outputs `outNames` (names without folder, as
  // joinPath joins them). Called once, before any thread uses it, and only for a folder
  // the run holds locked: no other run adds to it meanwhile.
  void take(const std::string& dir, const std::vector<std::string>& outNames);

  // False only when `path` is an output, temporary or working name of the run in the listed
  // folder that no entry had, in any ASCII case, and that no other output of the run shares.
  bool mayHold(const std::string& path) const;

 private:
  bool known_ = false;
  std::string prefix_;  // the folder as the run's paths begin with it, separator included
  // The run's own names there, folded to lower case and kept as their hashes (names that
  // share one are taken as one, so that a clash only ever has a name looked up): true where
  // an entry may hold one.
  std::unordered_map<size_t, bool> names_;
};
