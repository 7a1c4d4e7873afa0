// Every message the tool shows: the keys under which a catalogue translates it (context,
// source text, comment) and whether it also goes into the report file.
#pragma once

enum class MessageId {
  InputDirectory = 1,
  OutputDirectory = 2,
  MalformedVersion = 3,
  BadMajorVersion = 4,
  BadBuildVersion = 5,
  ProcessingVersion = 6,
  NoFdcFile = 7,
  Analysing = 8,
  Usage = 9,
  FilesUpdated = 10,
  CannotOpenFile = 11,
  CannotCreateTemporary = 12,
  CannotCreateFile = 13,
  SectionSummary = 14,
  NoStatesAndTransitions = 15,
  UpToDate = 16,
  CatalogueNotLoaded = 18,
  // The parts of the help that follow the usage text; some differ on Windows.
  HelpAbout = 19,
  HelpOptions = 20,
  HelpExitStatus = 21,
  HelpExitStatusWindows = 22,
  HelpEnvironment = 23,
  HelpEnvironmentWindows = 24,
  HelpManual = 25,
  HelpManualWindows = 26,
  HelpStrictStatus = 27,  // the same on every system, after the exit status without it
  // The options of the help, each told by its own entry, between the first of HelpOptions
  // and the rest of them.
  HelpJobs = 40,  // %1 the default here, %2 the most at once here, %3 MiB read ahead
  HelpQuiet = 41,
  HelpOptionsEnd = 42,
  HelpJson = 30,      // among the options: the summary for machines
  HelpProgress = 31,  // after the options, where a progress line is drawn (not on Windows)
};

// Above every message number.
inline constexpr int kMessageIdLimit = 48;

struct CatalogueEntry {
  MessageId id;
  const char* context;
  const char* source;
  const char* comment;  // nullptr: the message has none
  bool toReport;        // also written to the report file while it is open
};

// The entry of a message.
const CatalogueEntry& catalogueEntry(MessageId id);

// All entries, for checks that a translation covers each of them.
extern const CatalogueEntry kMessageCatalogue[];
extern const int kMessageCatalogueSize;
