// The steps of a run, in the order the user sees their messages.
#include "driver/run_driver.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/message_output.h"
#include "driver/report_file.h"
#include "driver/translation.h"
#include "driver/version_check.h"
#include "platform/platform.h"
#include "rewriter/file_rewriter.h"
#include "rewriter/scan_context.h"

namespace {
// The catalogue folder: lib/locale of the installation directory that KELDRADIR names; each
// "." names the folder it stands in.
std::string catalogueDirectory() {
  std::string prefix;
  if (const char* installDir = std::getenv("KELDRADIR")) {
    prefix = installDir;
    for (int i = 0; i < 3; ++i) prefix = joinPath(prefix, ".");
  }
  return joinPath(joinPath(joinPath(prefix, "lib"), "locale"), "");
}

int finishRun(int updated) {
  printMessage(MessageId::FilesUpdated, {kToolName, int64_t{updated}});
  closeReportFile();
  std::fflush(messageOutput);
  return updated;
}

// Converts every FDC file of `dirIn` into `dirOut`; returns the count of files updated.
int processFolder(const std::string& dirIn, const std::string& dirOut) {
  const std::vector<std::string> names = findFdcFiles(dirIn);
  if (names.empty()) {
    printMessage(MessageId::NoFdcFile, {kToolName, dirIn});
    return finishRun(0);
  }
  int updated = 0;
  for (const std::string& name : names) {
    openReportFile(dirIn);
    const std::string inPath = joinPath(dirIn, name);
    printMessage(MessageId::Analysing, {kToolName, name});
    const std::string outPath = joinPath(dirOut, name);
    updated += processFdcFile(inPath, outPath);
  }
  return finishRun(updated);
}

}  // namespace

int runTarvexCov(int argc, char** argv) {
  ScanContext& ctx = scanContext;
  argc = startTranslation(argc, argv, catalogueDirectory());
  if (argc != 4) {
    printMessage(MessageId::Usage, {});
    return finishRun(0);
  }
  const std::string dirIn = argv[1];
  const std::string dirOut = argv[2];
  printMessage(MessageId::InputDirectory, {kToolName, dirIn});
  printMessage(MessageId::OutputDirectory, {kToolName, dirOut});

  MarkerDialect dialect = MarkerDialect::ElementMarkers;
  switch (checkVersion(argv[3], dialect)) {
    case VersionVerdict::Malformed:
      printMessage(MessageId::MalformedVersion, {kToolName});
      std::fflush(messageOutput);
      return -1;
    case VersionVerdict::MajorTooOld:
      printMessage(MessageId::BadMajorVersion, {kToolName});
      std::fflush(messageOutput);
      return -1;
    case VersionVerdict::BuildTooOld:
      printMessage(MessageId::BadBuildVersion, {kToolName});
      std::fflush(messageOutput);
      return -1;
    case VersionVerdict::Accepted:
      break;
  }
  ctx.generatorVersion = argv[3];
  ctx.dialect = dialect;
  printMessage(MessageId::ProcessingVersion, {ctx.generatorVersion});

  // Another run on either folder would empty and move the same working files: runs take turns.
  FolderLocks locks = lockFolders(dirIn, dirOut);
  const int updated = processFolder(dirIn, dirOut);
  unlockFolders(locks);
  return updated;
}
