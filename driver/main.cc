// Entry point of TarvexCov: runs the tool and turns the count of updated files into the
// process exit status.
#include <new>

#include "driver/report_file.h"
#include "driver/run_driver.h"
#include "driver/translation.h"
#include "platform/platform.h"
#include "rewriter/file_rewriter.h"

int main(int argc, char** argv) {
  int count = -1;
  try {
    count = runTarvexCov(argc, argv);
  } catch (const std::bad_alloc&) {
    // Out of memory: no working file and no half-written report are left behind, and the
    // output being rewritten keeps its previous content.
    discardWorkingFiles();
    discardReportFile();
  }
  stopTranslation();
  return exitStatusFor(count);
}
