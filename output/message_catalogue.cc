// The message catalogue. The texts are the translation keys: change none of them.
#include "output/message_catalogue.h"

#include <cstdlib>

namespace {
// The context of a message is one part of its translation key, not a severity: plain progress such
// as ProcessingVersion, Analysing and UpToDate stands under this one too. Moving an entry to a
// context that seems to fit better would change its key, and an existing translation would no
// longer match it.
constexpr const char* kError = "Error message the TarvexCov tool";
// Shared by the usage text and by the total, FilesUpdated.
constexpr const char* kUsage = "Usage message the TarvexCov tool";
// Used by SectionSummary alone.
constexpr const char* kWork = "Work message the TarvexCov tool";
// The comment is part of the key as well, so its exact bytes count. This one has no space after
// the comma, while the comment of NoFdcFile, otherwise the same, has one; the two cannot be merged
// into one constant without changing a key.
constexpr const char* kToolDirectoryComment =
    "%1 is the name of the tool,%2 the name of a directorie";
// For messages whose only placeholder is the name of the tool.
constexpr const char* kToolOnly = "%1 is the name of the tool";
// Each part of the help is an entry of its own under this context, so one part can change without
// touching the keys of the others.
constexpr const char* kHelp = "Help text of the TarvexCov tool";
// One comment for all parts of the help. The adjacent literals join into a single string, so where
// the lines are split does not matter, but the spaces at their ends do.
constexpr const char* kHelpComment =
    "Shown by --help after the usage text; keep the option names, the numbers and the names "
    "of variables, files and folders as they are";
}  // namespace

// Entries are found by id, so their order here is free and need not follow the numbers. Both the
// Windows and the other variants are present on every system, so a check of a translation sees
// them all. Placeholders are filled by rank: the first argument takes the lowest number present in
// the text, the next argument the next number. FilesUpdated with "TarvexCov" and 3 gives
// "TarvexCov: 3 FDC Files updated"; a translation without %1 would put the tool name at %2. Usage
// has a null comment, which a reader of the table must allow for. Only FilesUpdated and
// SectionSummary go to the report.
const CatalogueEntry kMessageCatalogue[] = {
    {MessageId::InputDirectory, kError, "%1: FDC Input Files Directory: %2\n",
     kToolDirectoryComment, false},
    {MessageId::OutputDirectory, kError, "%1: FDC Output Files Directory: %2\n",
     kToolDirectoryComment, false},
    {MessageId::MalformedVersion, kError, "%1: Malformed Version Number (x.y.z.t expected)\n",
     kToolOnly, false},
    {MessageId::BadMajorVersion, kError, "%1: Bad Version Number (6.5.x.y expected)\n",
     kToolOnly, false},
    {MessageId::BadBuildVersion, kError, "%1: Bad Version Number (6.5.104.y expected)\n",
     kToolOnly, false},
    {MessageId::ProcessingVersion, kError, "Processing generated code from Tarvex (ver:%1).\n",
     "%1 is the version of the Tarvex tool", false},
    {MessageId::NoFdcFile, kError, "%1: No FDC file found in %2 !\n",
     "%1 is the name of the tool, %2 the name of a directorie", false},
    {MessageId::Analysing, kError, "%1: analysing %2\n",
     "%1 is the name of the tool, %2 the name of the FDC file", false},
    {MessageId::Usage, kUsage,
     "Usage: TarvexCov <dir in> <dir out> <version>\n"
     "\t<dir in> : Directory where code FDC files are located\n"
     "\t<dir out>: Directory for new FDC files\n"
     "\t<version> : Tarvex Version number (ex: \"6.5.341.0\")",
     nullptr, false},
    {MessageId::FilesUpdated, kUsage, "%1: %2 FDC Files updated\n",
     "%1 is the name of the tool, %2 the amount of files computed", true},
    {MessageId::CannotOpenFile, kError, "%1: Unable to open the file %2 !\n",
     "%1 is the name of the tool, %2 the name of a file", false},
    {MessageId::CannotCreateTemporary, kError,
     "%1: Unable to create a temporary file on the current directory!\n", kToolOnly, false},
    {MessageId::CannotCreateFile, kError, "%1: Unable to create the file %2 !\n",
     "%1 is the name of the tool, %2 the name of a file", false},
    {MessageId::SectionSummary, kWork,
     "%1: Finding\n%2 Operation(s)\n%3 State(s)\n-> %4 EntryAction(s)\n,-> %5 ExitAction(s)\n"
     "%6 Transition(s)\n -> %7 Guard(s) \n%8 ChoicePoint(s)\n",
     "%1 is the name of the tool,%2 the amount of Operation,%3the amount of States;%4 The "
     "amount of enter state, %5 the amount of exit state, %6 the amount of transitions, %7 "
     "the amount of Guard, %8 the amount of choice points",
     true},
    {MessageId::NoStatesAndTransitions, kError, "%1: No States and Transitions ... \n",
     kToolOnly, false},
    {MessageId::UpToDate, kError, "%1: the file is up to date\n",
     "%1 is the name of the tool,%2 the name of a file", false},
    {MessageId::CatalogueNotLoaded, "Warning about the translator file load",
     "%1: Cannot Open the translation file", kToolOnly, false},
    {MessageId::HelpAbout, kHelp,
     "\n"
     "Converts each FDC file of <dir in> (the coverage description of code that Tarvex\n"
     "generated) into the coverage description of its state-machine model, written under\n"
     "the same name into <dir out>; what it found also goes to tvxcovstat.cov in <dir in>.\n",
     kHelpComment, false},
    {MessageId::HelpOptions, kHelp,
     "\n"
     "Options:\n"
     "  --strict         exit with 0, 1 or 2 (below), not the number of files updated\n",
     kHelpComment, false},
    {MessageId::HelpJobs, kHelp,
     "  -j, --jobs N     convert N files at once (1 to 64; -jN is -j N); by default %1,\n"
     "                   one per processor the tool may use here; at most %2 here, as the\n"
     "                   limit of open files allows, and fewer while the files converted\n"
     "                   ahead of their turn hold %3 MiB; the output is the same\n",
     kHelpComment, false},
    {MessageId::HelpQuiet, kHelp,
     "  -q, --quiet      show only the files that failed and the total; the report, the\n"
     "                   files and the exit status are the same\n",
     kHelpComment, false},
    {MessageId::HelpJson, kHelp,
     "  --json FILE      also write a summary of the run for machines (JSON, its schema\n"
     "                   in the manual) to FILE; an earlier FILE is replaced, an\n"
     "                   interrupted run writes none\n",
     kHelpComment, false},
    {MessageId::HelpOptionsEnd, kHelp,
     "  -h, --help       show this help and exit\n"
     "  --version        show the version and the licence and exit\n"
     "Options may stand anywhere among the arguments; after \"--\" every argument is a\n"
     "folder or the version.\n",
     kHelpComment, false},
    {MessageId::HelpProgress, kHelp,
     "\n"
     "On a terminal, while standard output goes to a file or a pipe, standard error shows\n"
     "the progress, \"[done/total] <file name>\", erased when the run ends.\n",
     kHelpComment, false},
    {MessageId::HelpExitStatus, kHelp,
     "\n"
     "Exit status:\n"
     "  without --strict: the number of FDC files updated (at most 254),\n"
     "                    255 when the version is rejected\n",
     kHelpComment, false},
    {MessageId::HelpExitStatusWindows, kHelp,
     "\n"
     "Exit status:\n"
     "  without --strict: the number of FDC files updated, -1 when the version is rejected\n",
     kHelpComment, false},
    {MessageId::HelpStrictStatus, kHelp,
     "  with --strict:    0 every FDC file converted, up to date or without model elements\n"
     "                    1 a file or the report could not be read, written or placed\n"
     "                    2 nothing could be done: wrong arguments, rejected version,\n"
     "                      missing or unreadable folder, no FDC file, out of memory\n"
     "                    the reason for 1 or 2 is written to standard error\n",
     kHelpComment, false},
    {MessageId::HelpEnvironment, kHelp,
     "\n"
     "Environment:\n"
     "  KELDRADIR    the installation folder; the message catalogues are in its lib/locale\n"
     "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
     "               the language of the messages\n",
     kHelpComment, false},
    {MessageId::HelpEnvironmentWindows, kHelp,
     "\n"
     "Environment:\n"
     "  KELDRADIR    the installation folder; the message catalogues are in its lib\\locale\n"
     "  LC_ALL, LC_MESSAGES, LANG\n"
     "               the language of the messages (else the Windows user locale)\n",
     kHelpComment, false},
    {MessageId::HelpManual, kHelp, "\nManual: man TarvexCov\n", kHelpComment, false},
    {MessageId::HelpManualWindows, kHelp,
     "\nManual: TarvexCov.txt and README.txt, beside TarvexCov.exe\n", kHelpComment, false},
};

// The header declares the array without a bound, so its size can be computed only here, after the
// initializer; other files need this constant to walk the table. It follows the table by itself
// when an entry is added.
const int kMessageCatalogueSize = sizeof(kMessageCatalogue) / sizeof(kMessageCatalogue[0]);

// Compares ids one by one, because the numbers have gaps and are no index into the table: there is
// no 17, and HelpJobs is 40. With two entries of one id the first would win. The reference is to
// the static table and stays valid for the whole run.
const CatalogueEntry& catalogueEntry(MessageId id) {
  for (const CatalogueEntry& entry : kMessageCatalogue)
    if (entry.id == id) return entry;
  // Reached only by an id without an entry, such as a new enumerator not yet added to the table or
  // a number cast to MessageId. The run ends at once, as there is no entry a reference could be
  // returned to.
  std::abort();  // every id has an entry
}
