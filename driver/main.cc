// Entry point of TarvexCov: runs the tool and turns the count of updated files into the
// process exit status.
#include <new>

#include "driver/run_driver.h"
#include "driver/translation.h"
#include "platform/platform.h"
#include "rewriter/file_rewriter.h"

int main(int argc, char** argv) {
  try {
    const int count = runTarvexCov(argc, argv);
    stopTranslation();
    return exitStatusFor(count);
  } catch (const std::bad_alloc&) {
    // Out of memory: no working file is left behind, and no output is half-written.
    discardWorkingFiles();
    return exitStatusFor(-1);
  }
}
