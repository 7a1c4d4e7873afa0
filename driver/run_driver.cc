// The steps of a run, in the order the user sees their messages.
#include "driver/run_driver.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "output/diagnostics.h"
#include "output/message_output.h"
#include "driver/side_by_side.h"
#include "driver/strict_status.h"
#include "driver/translation.h"
#include "driver/version_check.h"
#include "platform/platform.h"
#include "rewriter/scan_context.h"

namespace {
// The catalogue folder: lib/locale of the installation directory. KELDRADIR names that
// directory itself, not a folder inside it, so the three steps are "." and not "..": each
// names the folder it stands in, and they leave the path where it is. They stay so that the
// folder handed to the translation library is the text the tool has always built.
std::string catalogueDirectory() {
  std::string prefix;
  if (const char* installDir = std::getenv("KELDRADIR")) {
    prefix = installDir;
    for (int i = 0; i < 3; ++i) prefix = joinPath(prefix, ".");
  }
  return joinPath(joinPath(joinPath(prefix, "lib"), "locale"), "");
}

// The message that ends the run for each kind of rejected version.
struct VersionRejection {
  VersionVerdict verdict;
  MessageId message;
  const char* expected;  // what the message says was expected, for the status's reason
};
constexpr VersionRejection kVersionRejections[] = {
    {VersionVerdict::Malformed, MessageId::MalformedVersion, "x.y.z.t"},
    {VersionVerdict::MajorTooOld, MessageId::BadMajorVersion, "6.5.x.y"},
    {VersionVerdict::BuildTooOld, MessageId::BadBuildVersion, "6.5.104.y"},
};

// Shows why the version is rejected; false when it is accepted.
bool rejectVersion(VersionVerdict verdict, const std::string& version, StrictStatus& status) {
  for (const VersionRejection& rejection : kVersionRejections) {
    if (rejection.verdict != verdict) continue;
    printMessage(rejection.message, {kToolName});
    flushMessageOutput();
    noteNothingDone(status, "the version " + version + " is rejected: " + rejection.expected +
                                " expected");
    return true;
  }
  return false;
}

// The help after the usage text, in the user's language where the catalogue has it, with
// the parts that differ on Windows.
void printHelp() {
  printMessage(MessageId::Usage, {});
  printRaw("\n");
  printMessage(MessageId::HelpAbout, {});
  printMessage(MessageId::HelpOptions, {});
  printMessage(kWindowsHelp ? MessageId::HelpExitStatusWindows : MessageId::HelpExitStatus, {});
  printMessage(MessageId::HelpStrictStatus, {});
  printMessage(kWindowsHelp ? MessageId::HelpEnvironmentWindows : MessageId::HelpEnvironment,
               {});
  printMessage(kWindowsHelp ? MessageId::HelpManualWindows : MessageId::HelpManual, {});
}

// A help request shows the help, a version request the tool's own version, copyright and
// licence; nothing else is done then. False for a run.
bool answerInfoRequest(ArgumentRequest request) {
  if (request == ArgumentRequest::Help) {
    printHelp();
  } else if (request == ArgumentRequest::Version) {
    printRaw(std::string(kToolName) + " " + TARVEXCOV_VERSION + "\n" + TARVEXCOV_COPYRIGHT +
             "\n" + TARVEXCOV_LICENCE + "\n");
  } else {
    return false;
  }
  flushMessageOutput();
  return true;
}

// Another run holds a folder: the user hears why nothing happens for a while. The messages
// so far go out first.
void announceFolderWait(const std::string& dir) {
  printDiagnostic("waiting for another run on " + dir + " to finish");
}

// The total goes into the report first, and out on standard output only once the report has
// its final name: that move is the run's commit point. An interrupt or a broken standard
// output before it ends the run as an interrupt does, with no report and no total; one after
// it changes nothing.
int finishRun(int updated, Run& run) {
  const std::string total = run.messages.takeUnshown(MessageId::FilesUpdated,
                                                     {kToolName, int64_t{updated}});
  flushMessageOutput();
  run.report.close();
  run.status.reportFailed = run.report.failed();
  run.committed = true;
  printRaw(total);
  flushMessageOutput();
  return updated;
}

// Converts every FDC file of `dirIn` into `dirOut`; returns the count of files updated.
int processFolder(const std::string& dirIn, const std::string& dirOut, Run& run) {
  std::string listingProblem;
  const std::vector<std::string> names = findFdcFiles(dirIn, listingProblem);
  if (names.empty()) {
    printMessage(MessageId::NoFdcFile, {kToolName, dirIn});
    noteNothingDone(run.status, listingProblem.empty()
                                    ? "no FDC file found in " + dirIn
                                    : "input folder " + dirIn + " cannot be listed: " +
                                          listingProblem);
    return finishRun(0, run);
  }
  int updated = convertSideBySide(names, dirIn, dirOut, run);
  // Every output still waiting is placed before the total is told.
  updated += run.outputs.placer.finish();
  return finishRun(updated, run);
}

}  // namespace

int runTarvexCov(int argc, char** argv, Run& run) {
  ScanContext& ctx = run.scan;
  argc = startTranslation(argc, argv, catalogueDirectory());
  const Arguments args = parseArguments(argc, argv, usableProcessorCount());
  run.status.strict = args.strict;
  run.jobs = args.jobs;
  if (answerInfoRequest(args.request)) return 0;
  if (args.request == ArgumentRequest::Refused) {
    // Refused before anything is read: the usage, as for a wrong count, and the option
    // that was refused (a strict run tells it as the reason for its status).
    printMessage(MessageId::Usage, {});
    noteNothingDone(run.status, args.refusal);
    finishRun(0, run);
    if (!run.status.strict) printDiagnostic(args.refusal);
    return 0;
  }
  if (args.operands.size() != 3) {
    printMessage(MessageId::Usage, {});
    noteNothingDone(run.status, "wrong arguments: <dir in> <dir out> <version> expected, " +
                                    std::to_string(args.operands.size()) + " given");
    return finishRun(0, run);
  }
  const std::string& dirIn = args.operands[0];
  const std::string& dirOut = args.operands[1];
  const std::string& version = args.operands[2];
  printMessage(MessageId::InputDirectory, {kToolName, dirIn});
  printMessage(MessageId::OutputDirectory, {kToolName, dirOut});

  MarkerDialect dialect = MarkerDialect::ElementMarkers;
  if (rejectVersion(checkVersion(version.c_str(), dialect), version, run.status)) return -1;
  ctx.generatorVersion = version;
  ctx.dialect = dialect;
  printMessage(MessageId::ProcessingVersion, {ctx.generatorVersion});
  if (run.status.strict) noteUnusableFolders(run.status, dirIn, dirOut);

  // Another run on either folder would empty and move the same working files: runs take turns.
  FolderLocks locks = lockFolders(dirIn, dirOut, announceFolderWait);
  setLeftoverRemoval(locks.inputHeld, locks.outputHeld);
  makeOwnFolders(dirIn, dirOut);
  stopIfInterrupted();
  const int updated = processFolder(dirIn, dirOut, run);
  unlockFolders(locks);
  return updated;
}
