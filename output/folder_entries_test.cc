// What the output folder held when the run began: a name of the run's own is passed over
// only where no entry had it in any case and no other output of the run may be that entry;
// whatever the listing cannot tell is looked up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/folder_entries.h"
#include "platform/platform.h"
#include "tests/support/scratch_files.h"

namespace {

TEST(FolderEntries, OnlyNamesNoEntryCanHoldArePassedOver) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;   // in the folder when the run begins
    std::vector<std::string> outNames;  // the run's outputs there
    std::string asked;                  // a name in the folder
    bool mayHold;
  };
  const Case cases[] = {
      {"a fresh folder: output", {}, {"Door.fdc"}, "Door.fdc", false},
      {"a fresh folder: temporary file", {}, {"Door.fdc"}, "Door.fd_", false},
      {"a fresh folder: working file", {}, {"Door.fdc"}, "Door.fd~", false},
      {"a previous output", {"Door.fdc"}, {"Door.fdc"}, "Door.fdc", true},
      {"a leftover, in another case", {"DOOR.FD~"}, {"Door.fdc"}, "Door.fd~", true},
      {"a leftover beside another output", {"Lamp.fd_"}, {"Door.fdc", "Lamp.fdc"},
       "Door.fd_", false},
      {"a name that is not the run's", {}, {"Door.fdc"}, "Notes.txt", true},
      {"outputs that differ only in case", {}, {"x.fdC", "x.fdc"}, "x.fdc", true},
      {"their temporary file", {}, {"x.fdC", "x.fdc"}, "X.fd_", true},
      {"a name that may be a short name", {}, {"CAPSUL~1.fdc"}, "CAPSUL~1.fdc", true},
      {"an output not all ASCII", {}, {"T\xc3\xbcr.fdc"}, "T\xc3\xbcr.fdc", true},
      {"an entry not all ASCII that may be an FDC file", {"\xe2\x84\xaa" "ey.fdc"},
       {"Door.fdc"}, "Door.fdc", true},
      {"an entry not all ASCII that is none", {"\xc3\xa9t\xc3\xa9.txt"}, {"Door.fdc"},
       "Door.fdc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = makeScratchDir();
    for (const std::string& entry : c.entries) writeFile(dir + "/" + entry, "");
    FolderEntries entries;
    entries.take(dir, c.outNames);
    EXPECT_EQ(entries.mayHold(joinPath(dir, c.asked)), c.mayHold);
    std::filesystem::remove_all(dir);
  }
}

TEST(FolderEntries, WhatWasNotListedMayHoldAnything) {
  const std::string dir = makeScratchDir();
  FolderEntries unlisted;
  EXPECT_TRUE(unlisted.mayHold(joinPath(dir, "Door.fdc")));
  FolderEntries missing;
  missing.take(dir + "/none", {"Door.fdc"});
  EXPECT_TRUE(missing.mayHold(joinPath(dir + "/none", "Door.fdc")));
  FolderEntries listed;
  listed.take(dir, {"Door.fdc"});
  EXPECT_TRUE(listed.mayHold(joinPath(dir + "/sub", "Door.fdc")));
  EXPECT_TRUE(listed.mayHold(joinPath(dir, "sub/Door.fdc")));
  std::filesystem::remove_all(dir);
}

}  // namespace
