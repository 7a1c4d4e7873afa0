// The steps of a run, in the order the user sees their messages.
#include "driver/run_driver.h"

#include <algorithm>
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
#include "recognizer/handler_table.h"
#include "rewriter/scan_context.h"

namespace {
// The catalogue folder: lib/locale of the installation directory. KELDRADIR names that
// directory itself, not a folder inside it, so the three steps are "." and not "..": each
// names the folder it stands in, and they leave the path where it is. They stay so that the
// folder handed to the translation library is the text the tool has always built.
// Without KELDRADIR the platform says where the tool lies (on Windows the folder of
// TarvexCov.exe, so that the unpacked ZIP finds its own catalogues).
std::string catalogueDirectory() {
  std::string prefix;
  if (const char* installDir = std::getenv("KELDRADIR")) {
    prefix = installDir;
    for (int i = 0; i < 3; ++i) prefix = joinPath(prefix, ".");
  } else {
    prefix = installFolderWithoutSetting();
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
// the parts that differ on Windows and the worker counts of this machine. Asked for, it is
// shown whole, "--quiet" or not.
void printHelp(int defaultJobs) {
  printRaw(composeMessage(MessageId::Usage, {}));
  printRaw("\n");
  printMessage(MessageId::HelpAbout, {});
  printMessage(MessageId::HelpOptions, {});
  printMessage(MessageId::HelpJobs,
               {int64_t{defaultJobs}, int64_t{mostFilesAtOnce()}, int64_t{aheadInputMiB()}});
  printMessage(MessageId::HelpQuiet, {});
  printMessage(MessageId::HelpJson, {});
  printMessage(MessageId::HelpOptionsEnd, {});
  if (!kWindowsHelp) printMessage(MessageId::HelpProgress, {});
  printMessage(kWindowsHelp ? MessageId::HelpExitStatusWindows : MessageId::HelpExitStatus, {});
  printMessage(MessageId::HelpStrictStatus, {});
  printMessage(kWindowsHelp ? MessageId::HelpEnvironmentWindows : MessageId::HelpEnvironment,
               {});
  printMessage(kWindowsHelp ? MessageId::HelpManualWindows : MessageId::HelpManual, {});
}

// A help request shows the help, a version request the tool's own version, copyright and
// licence; nothing else is done then. False for a run.
bool answerInfoRequest(ArgumentRequest request, int defaultJobs) {
  if (request == ArgumentRequest::Help) {
    printHelp(defaultJobs);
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
  stopProgressLine();
  const std::string total = run.messages.takeUnshown(MessageId::FilesUpdated,
                                                     {kToolName, int64_t{updated}});
  flushMessageOutput();
  run.report.close();
  run.status.reportFailed = run.report.failed();
  run.status.reportKept = run.report.keptEarlier();
  placeSummary(run, updated);
  run.committed = true;
  printRaw(total);
  flushMessageOutput();
  return updated;
}

// The name a summary gives the marker syntax.
const char* markerSyntaxName(MarkerDialect dialect) {
  switch (dialect) {
    case MarkerDialect::LegacyChains:
      return "legacy-chains";
    case MarkerDialect::CommentedChains:
      return "commented-chains";
    case MarkerDialect::ElementMarkers:
      break;
  }
  return "element-markers";
}

// A command line refused: the usage text and the total of nothing done, then on standard
// error the reason and where to read more, with "--strict" or without (a strict run tells
// them as the reason for its status).
int refuseCommandLine(const std::string& reason, Run& run) {
  printMessage(MessageId::Usage, {});
  noteNothingDone(run.status, reason);
  run.status.usageError = true;
  finishRun(0, run);
  if (!run.status.strict) {
    printDiagnostic(reason);
    printHelpHint();
  }
  return 0;
}

// An output folder that is missing or no folder is refused before any input is looked at,
// as a rejected version is: one line says why, and no report and no total follow. False
// when `dirOut` is a folder.
bool refuseOutputFolder(const std::string& dirOut, Run& run) {
  const std::string absence = folderAbsence(dirOut);
  if (absence.empty()) return false;
  const std::string reason = "output folder " + dirOut + ": " + absence;
  noteNothingDone(run.status, reason);
  if (!run.status.strict) printDiagnostic(reason);
  flushMessageOutput();
  return true;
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
  if (startProgressLine(names.size())) run.messages.follow(&run.progress);
  int updated =
      convertSideBySide(names, dirIn, dirOut, run.jobs, run.scan, run.report, run.outputs);
  // Every output still waiting is placed before the total is told.
  updated += run.outputs.placer.finish();
  return finishRun(updated, run);
}

}  // namespace

void placeSummary(Run& run, int updated) {
  if (!run.summary || run.summaryDone) return;
  run.summaryDone = true;
  SummaryEnd end;
  end.updated = updated > 0 ? updated : 0;
  end.status = strictStatusOf(run.status, run.messages, end.reason);
  std::string problem;
  if (run.summary->commit(end, problem)) return;
  run.status.summaryFailed = true;
  printDiagnostic(problem);
}

int runTarvexCov(int argc, char** argv, Run& run) {
  ScanContext& ctx = run.scan;
  argc = startTranslation(argc, argv, catalogueDirectory());
  const int defaultJobs = std::clamp(usableProcessorCount(), 1, kMaxJobs);
  const Arguments args = parseArguments(argc, argv, defaultJobs);
  run.status.strict = args.strict;
  run.jobs = args.jobs;
  showOnlyFailures(args.quiet);
  if (answerInfoRequest(args.request, defaultJobs)) return 0;
  if (!args.jsonPath.empty()) {
    run.summary = std::make_unique<RunSummary>(args.jsonPath);
    run.summary->head().toolVersion = TARVEXCOV_VERSION;
    run.messages.follow(run.summary.get());
  }
  // Refused before anything is read, as a wrong count is.
  if (args.request == ArgumentRequest::Refused) return refuseCommandLine(args.refusal, run);
  if (args.operands.size() != 3) {
    return refuseCommandLine("wrong arguments: <dir in> <dir out> <version> expected, " +
                                 std::to_string(args.operands.size()) + " given",
                             run);
  }
  const std::string& dirIn = args.operands[0];
  const std::string& dirOut = args.operands[1];
  const std::string& version = args.operands[2];
  if (run.summary) {
    run.summary->head().versionGiven = true;
    run.summary->head().version = version;
  }
  printMessage(MessageId::InputDirectory, {kToolName, dirIn});
  printMessage(MessageId::OutputDirectory, {kToolName, dirOut});

  MarkerDialect dialect = MarkerDialect::ElementMarkers;
  if (rejectVersion(checkVersion(version.c_str(), dialect), version, run.status)) return -1;
  ctx.generatorVersion = version;
  ctx.dialect = dialect;
  ctx.handlers = scanHandlers(runOptions.scan);
  printMessage(MessageId::ProcessingVersion, {ctx.generatorVersion});
  if (run.summary) run.summary->head().markerSyntax = markerSyntaxName(dialect);
  if (refuseOutputFolder(dirOut, run)) return 0;
  if (run.status.strict) noteUnusableFolders(run.status, dirIn, dirOut);

  // Another run on either folder would empty and move the same working files: runs take turns.
  FolderLocks locks = lockFolders(dirIn, dirOut, announceFolderWait);
  setLeftoverRemoval(locks.inputHeld, locks.outputHeld);
  makeOwnFolders(dirIn, dirOut);
  stopIfInterrupted();
  // The summary's working file is created before any file is looked at, and each file's
  // entry goes to it as the file is over.
  if (run.summary) run.summary->begin();
  const int updated = processFolder(dirIn, dirOut, run);
  unlockFolders(locks);
  return updated;
}
