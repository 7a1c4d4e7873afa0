// Life of the report file over the run.
#include "driver/report_file.h"

#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/scan_context.h"

void openReportFile(const std::string& dir) {
  ScanContext& ctx = scanContext;
  if (ctx.reportFile != nullptr || dir.empty()) return;
  ctx.reportPath = joinPath(dir, kReportWorkingName);
  ctx.reportFile = createReportFile(ctx.reportPath);
  ctx.reportWriteFailed = false;
}

void writeToReport(std::string_view bytes) {
  ScanContext& ctx = scanContext;
  if (ctx.reportFile == nullptr || bytes.empty()) return;
  if (!fileHooks.write(ctx.reportFile, bytes.data(), bytes.size())) ctx.reportWriteFailed = true;
}

void closeReportFile() {
  ScanContext& ctx = scanContext;
  if (ctx.reportFile == nullptr || ctx.reportPath.empty()) return;
  OutputStream report{ctx.reportFile, ctx.reportWriteFailed};
  ctx.reportFile = nullptr;
  bool complete = finishOutput(report);
  std::string dir = ctx.reportPath.substr(0, ctx.reportPath.size() - kReportWorkingName.size() - 1);
  std::string finalPath = joinPath(dir, kReportFinalName);
  // A half-written report never takes the final name.
  if (complete) fileHooks.renameNoReplace(ctx.reportPath.c_str(), finalPath.c_str());
  fileHooks.remove(ctx.reportPath.c_str());
  ctx.reportPath.clear();
}

void discardReportFile() {
  ScanContext& ctx = scanContext;
  if (ctx.reportFile == nullptr) return;
  fileHooks.close(ctx.reportFile);
  ctx.reportFile = nullptr;
  fileHooks.remove(ctx.reportPath.c_str());
  ctx.reportPath.clear();
}
