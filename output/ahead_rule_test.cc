// The rule of which files may be converted ahead, and the facts it is given on disk.
#include "output/ahead_rule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/scratch_files.h"

namespace {

// Each fact alone, and the ones that meet: the run alone wins over the turn.
TEST(AheadRule, EachFactGivesItsTurn) {
  // Starts from facts that give `Turn::Ahead`, so that a case shows the effect of just what it
  // changes. `sizeKnown` has to be set here: it is false by default, and every case would
  // otherwise end as `Turn::InTurnAlone`.
  const auto with = [](void (*change)(AheadFacts&)) {
    AheadFacts facts;
    facts.sizeKnown = true;
    facts.inputSize = 1000;
    change(facts);
    return facts;
  };
  const struct {
    const char* what;
    AheadFacts facts;
    Turn turn;
  } cases[] = {
      {"a plain small file", with([](AheadFacts&) {}), Turn::Ahead},
      {"an empty input", with([](AheadFacts& f) { f.inputSize = 0; }), Turn::Ahead},
      {"an input of the largest size ahead",
       with([](AheadFacts& f) { f.inputSize = kLargestInputAhead; }), Turn::Ahead},
      {"a byte more", with([](AheadFacts& f) { f.inputSize = kLargestInputAhead + 1; }),
       Turn::InTurnAlone},
      {"a size that cannot be told", with([](AheadFacts& f) { f.sizeKnown = false; }),
       Turn::InTurnAlone},
      {"a name of its own taken", with([](AheadFacts& f) { f.ownNameTaken = true; }),
       Turn::InTurnAlone},
      {"the names of a file before it",
       with([](AheadFacts& f) { f.namesOfAFileBefore = true; }), Turn::InTurn},
      {"through a link", with([](AheadFacts& f) { f.throughLink = true; }), Turn::InTurn},
      {"several names", with([](AheadFacts& f) { f.severalNames = true; }), Turn::InTurn},
      {"a large input through a link",
       with([](AheadFacts& f) {
         // The link alone would give `Turn::InTurn`; at 4194305 bytes, one over the limit, the
         // size is tested first and decides.
         f.throughLink = true;
         f.inputSize = kLargestInputAhead + 1;
       }),
       Turn::InTurnAlone},
      {"a taken name of a case twin",
       with([](AheadFacts& f) {
         // Again two facts that disagree: the first asks for `Turn::InTurn`, the second for
         // `Turn::InTurnAlone`, which must win.
         f.namesOfAFileBefore = true;
         f.ownNameTaken = true;
       }),
       Turn::InTurnAlone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(turnFor(c.facts), c.turn);
  }
}

// The facts as the file system has them: links and several names on either side, the
// input's size, a leftover under a name of its own.
TEST(AheadRule, FactsComeFromTheEntriesOfBothSides) {
  namespace fs = std::filesystem;
  const std::string dir = makeScratchDir();
  const std::string in = dir + "/in.fdc", out = dir + "/out.fdc";
  // The four flags at the end of each case are the expected facts, in the order link, several,
  // sizeKnown, taken.
  const struct {
    const char* what;
    void (*make)(const std::string& in, const std::string& out);
    bool link, several, sizeKnown, taken;
  } cases[] = {
      {"a plain input, no output yet", [](const std::string&, const std::string&) {}, false,
       false, true, false},
      {"an input through a link",
       [](const std::string& in, const std::string&) {
         // The file moves aside and a link takes its name. The size is still expected to be known
         // and 5, so it must be that of the file behind the link, not of the link.
         fs::rename(in, in + ".real");
         fs::create_symlink(in + ".real", in);
       },
       true, false, true, false},
      {"an output with a second name",
       [](const std::string& in, const std::string& out) {
         // The input keeps its single name here, so `severalNames` can only come from the output's
         // side.
         writeFile(out, "old");
         fs::create_hard_link(out, in + ".other");
       },
       false, true, true, false},
      {"an input that is not there",
       [](const std::string& in, const std::string&) { fs::remove(in); }, false, false, false,
       false},
      {"a leftover working file",
       [](const std::string&, const std::string& out) { writeFile(workingPathFor(out), "x"); },
       false, false, true, true},
      {"a link planted under the temporary name",
       [](const std::string&, const std::string& out) {
         // The link's target does not exist, so the name counts as taken only if the entry itself
         // is looked at, without following it. `throughLink` stays false, as it is asked of the
         // input and output paths alone.
         fs::create_symlink("/nonexistent", temporaryPathFor(out));
       },
       false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied before each case, or a link, second name or leftover of the case
    // before would show up in the facts of this one.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) fs::remove(entry);
    // These five bytes are the size expected below. The input is written before `make` runs,
    // because some cases rename or remove it.
    writeFile(in, "FD 1\n");
    c.make(in, out);
    const AheadFacts facts = aheadFactsOf(in, out, false);
    EXPECT_EQ(facts.throughLink, c.link);
    EXPECT_EQ(facts.severalNames, c.several);
    EXPECT_EQ(facts.sizeKnown, c.sizeKnown);
    // The size is compared only where it can be told; the case with the removed input expects
    // nothing of it.
    if (c.sizeKnown) {
      EXPECT_EQ(facts.inputSize, 5u);
    }
    EXPECT_EQ(facts.ownNameTaken, c.taken);
    // This fact is not read from the disk: it must come back as the `false` passed in, whatever
    // the entries are.
    EXPECT_FALSE(facts.namesOfAFileBefore);
  }
  fs::remove_all(dir);
}

}  // namespace
