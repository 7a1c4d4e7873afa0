// The command line: where options may stand, what "--" ends, which forms of the worker
// count are taken, and what is refused.
#include "driver/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using R = ArgumentRequest;

// Each test runs parseArguments on short command lines, mostly from a table of cases, and compares
// the fields it returns. The helper puts a program name in front, because parsing starts at
// argv[1], and gives 8 as the default worker count, so a case that expects 8 shows that no count
// was taken. The words come by value, which leaves the table's own row unchanged for the failure
// label.
Arguments parse(std::vector<const char*> words) {
  words.insert(words.begin(), "TarvexCov");
  return parseArguments(static_cast<int>(words.size()), words.data(), 8);
}

// Joins with single spaces, so that a row can give its operands as one string and their order is
// checked too. An operand with a space in it would look like two; the tables have none.
std::string joined(const std::vector<std::string>& operands) {
  std::string text;
  for (const std::string& operand : operands) text += (text.empty() ? "" : " ") + operand;
  return text;
}
}  // namespace

// The rows cover how options, operands and requests act on each other. All five fields are
// compared in every row, so an option that wrongly changes another field shows up as well.
TEST(Arguments, OptionsAnywhereOperandsInOrder) {
  struct Case {
    std::vector<const char*> words;
    R request;
    bool strict;
    // A later count replaces an earlier one, and a leading zero is accepted: "-j 1" followed by
    // "-j 07" gives 7.
    int jobs;
    // Only the first "--" is consumed. In the row with two of them, the second is an operand like
    // the words before it.
    const char* operands;
    // Can be set while the request is not Refused: "--foo --version --help" asks for the version
    // and still keeps the reason for "--foo". In "--jobs --help" the second word is used up as the
    // count, so no help request is seen and the line is refused.
    const char* refusal;
  };
  const Case cases[] = {
      {{"in", "out", "6.5.341.0"}, R::Run, false, 8, "in out 6.5.341.0", ""},
      {{"in", "out", "6.5.341.0", "--strict"}, R::Run, true, 8, "in out 6.5.341.0", ""},
      {{"in", "--strict", "out", "V"}, R::Run, true, 8, "in out V", ""},
      {{"--jobs", "3", "in", "out", "V"}, R::Run, false, 3, "in out V", ""},
      {{"in", "--jobs=64", "out", "V"}, R::Run, false, 64, "in out V", ""},
      {{"-j", "1", "in", "out", "V", "-j", "07"}, R::Run, false, 7, "in out V", ""},
      // A dash and a digit, or a dash alone, is no option; after "--" nothing is.
      {{"in", "out", "-6.5.341.0"}, R::Run, false, 8, "in out -6.5.341.0", ""},
      {{"-", "out", "V"}, R::Run, false, 8, "- out V", ""},
      {{"--strict", "--", "--in", "-h", "--"}, R::Run, true, 8, "--in -h --", ""},
      // Wrong counts are the run's to refuse: the command line only collects them.
      {{"in"}, R::Run, false, 8, "in", ""},
      {{}, R::Run, false, 8, "", ""},
      // Help or version anywhere, the first of them counting, over any refusal.
      {{"in", "out", "V", "--help"}, R::Help, false, 8, "in out V", ""},
      {{"--strict", "-h"}, R::Help, true, 8, "", ""},
      {{"--foo", "--version", "--help"}, R::Version, false, 8, "", "unknown option --foo"},
      {{"--jobs", "--help"}, R::Refused, false, 8, "",
       "invalid --jobs value \"--help\" (a number from 1 to 64 expected)"},
      {{"--", "--help"}, R::Run, false, 8, "--help", ""},
      // Refused: the first refusal stands; --strict counts wherever it is.
      {{"--foo", "in", "out", "V"}, R::Refused, false, 8, "in out V", "unknown option --foo"},
      {{"-v", "--bar", "--strict"}, R::Refused, true, 8, "", "unknown option -v"},
      {{"--strict=yes"}, R::Refused, false, 8, "", "unknown option --strict=yes"},
      // The count joined to -j, as make and ninja take it.
      {{"-j4"}, R::Run, false, 4, "", ""},
      {{"in", "-j16", "out", "V"}, R::Run, false, 16, "in out V", ""},
      {{"--", "-j4"}, R::Run, false, 8, "-j4", ""},
      {{"-H"}, R::Refused, false, 8, "", "unknown option -H"},
  };
  for (const Case& c : cases) {
    const Arguments args = parse(c.words);
    // The first word names the failing row; the empty command line has none, and reading words[0]
    // there would be undefined.
    const std::string label = c.words.empty() ? "(none)" : c.words[0];
    EXPECT_EQ(args.request, c.request) << label;
    EXPECT_EQ(args.strict, c.strict) << label;
    EXPECT_EQ(args.jobs, c.jobs) << label;
    EXPECT_EQ(joined(args.operands), c.operands) << label;
    EXPECT_EQ(args.refusal, c.refusal) << label;
  }
}

// The limit 64 is spelled out in these texts, so a change of kMaxJobs has to be made here too.
TEST(Arguments, BadWorkerCountsAreRefusedNamingTheValue) {
  struct Case {
    std::vector<const char*> words;
    const char* refusal;
  };
  // A missing value and an empty one ("--jobs" at the end, "--jobs=") are told apart. "-jobs" is
  // read as "-j" with the value "obs", which is why the message names "obs". The twenty nines
  // check that a long number cannot overflow: the count is held to 65 after each digit, 9, then 99
  // cut to 65, then 659 cut to 65, and 65 is out of range.
  const Case cases[] = {
      {{"--jobs"}, "option --jobs needs a value (a number from 1 to 64)"},
      {{"in", "out", "V", "-j"}, "option -j needs a value (a number from 1 to 64)"},
      {{"--jobs", "0"}, "invalid --jobs value \"0\" (a number from 1 to 64 expected)"},
      {{"-j", "65"}, "invalid -j value \"65\" (a number from 1 to 64 expected)"},
      {{"--jobs=x"}, "invalid --jobs value \"x\" (a number from 1 to 64 expected)"},
      {{"--jobs="}, "invalid --jobs value \"\" (a number from 1 to 64 expected)"},
      {{"--jobs", "+4"}, "invalid --jobs value \"+4\" (a number from 1 to 64 expected)"},
      {{"--jobs", "4x"}, "invalid --jobs value \"4x\" (a number from 1 to 64 expected)"},
      {{"-j0"}, "invalid -j value \"0\" (a number from 1 to 64 expected)"},
      {{"in", "-j65", "out", "V"}, "invalid -j value \"65\" (a number from 1 to 64 expected)"},
      {{"-jobs"}, "invalid -j value \"obs\" (a number from 1 to 64 expected)"},
      {{"--jobs=99999999999999999999"},
       "invalid --jobs value \"99999999999999999999\" (a number from 1 to 64 expected)"},
  };
  for (const Case& c : cases) {
    const Arguments args = parse(c.words);
    EXPECT_EQ(args.request, R::Refused) << c.refusal;
    EXPECT_EQ(args.refusal, c.refusal);
  }
}

// Calls parseArguments directly, since the parse helper fixes the default at 8. With no count
// among the words the default is what comes back: 0 is raised to 1, 200 is lowered to 64, and 12
// passes unchanged.
TEST(Arguments, DefaultWorkerCountIsHeldToTheRange) {
  const char* argv[] = {"TarvexCov", "in", "out", "V"};
  EXPECT_EQ(parseArguments(4, argv, 0).jobs, 1);
  EXPECT_EQ(parseArguments(4, argv, 200).jobs, 64);
  EXPECT_EQ(parseArguments(4, argv, 12).jobs, 12);
}

TEST(Arguments, QuietInEitherFormUntilTheEndOfOptions) {
  struct Case {
    std::vector<const char*> words;
    bool quiet;
    const char* operands;
  };
  const Case cases[] = {
      {{"in", "out", "V"}, false, "in out V"},
      {{"-q", "in", "out", "V"}, true, "in out V"},
      {{"in", "out", "V", "--quiet"}, true, "in out V"},
      {{"in", "--", "-q", "V"}, false, "in -q V"},
  };
  for (const Case& c : cases) {
    const Arguments args = parse(c.words);
    // Quiet only sets a flag and must not turn the run into another request.
    EXPECT_EQ(args.request, R::Run) << c.operands;
    EXPECT_EQ(args.quiet, c.quiet) << c.operands;
    EXPECT_EQ(joined(args.operands), c.operands);
  }
}

// Checks which names are taken for the summary, and that a refused one leaves jsonPath empty.
TEST(Arguments, SummaryFileIsTakenOrRefused) {
  struct Case {
    std::vector<const char*> words;
    const char* jsonPath;
    // A string here and not a pointer as in the other tables, because one row builds its text from
    // notAFile.
    std::string refusal;
  };
  // Starts with the quote that closes the value, so a full message is the opening words, the value
  // and then this. For "--json=" the value is empty and the two quotes meet.
  const std::string notAFile =
      "\" (the name of a file to write, not a folder or an FDC file, expected)";
  const Case cases[] = {
      {{"in", "out", "V", "--json", "run.json"}, "run.json", ""},
      {{"--json=ci/run.json", "in", "out", "V"}, "ci/run.json", ""},
      // The value is the next argument whatever it looks like; after "--" it is an operand.
      {{"--json", "--strict", "in", "out", "V"}, "--strict", ""},
      {{"in", "out", "V", "--", "--json", "x"}, "", ""},
      {{"in", "out", "V", "--json"}, "", "option --json needs a value (the summary's file name)"},
      {{"--json="}, "", "invalid --json value \"" + notAFile},
  };
  for (const Case& c : cases) {
    const Arguments args = parse(c.words);
    EXPECT_EQ(args.jsonPath, c.jsonPath) << c.words[0];
    EXPECT_EQ(args.refusal, c.refusal) << c.words[0];
  }
  // A folder, or an FDC file (an input named by mistake, which the summary would replace).
  for (const char* value : {"out/", "in/Door.fdc", "in\\LAMP.FDC"}) {
    // "out/" has nothing after its last separator, so it names a folder. The other two end as FDC
    // files do, in either case of letters, and a backslash counts as a separator as well as a
    // slash.
    const Arguments args = parse({"in", "out", "V", "--json", value});
    // Labelled by the value, as the first word is "in" in each of these command lines.
    EXPECT_EQ(args.request, R::Refused) << value;
    EXPECT_EQ(args.refusal, std::string("invalid --json value \"") + value + notAFile);
  }
}
