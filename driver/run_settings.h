// The run-wide settings, and what a worker that converts files ahead may touch beyond what
// it is handed. The environment is read here, once, at start-up; every setting is fixed
// before the run's first thread starts, and each module hands it to its readers as a const
// reference, so that no worker can change it.
//
// A worker is handed (driver/side_by_side.cc) its files' paths, the run's marker dialect,
// version and handler table, a scan state, buffers and a kept output of its own. Beyond
// them it reads only these settings:
//   - the scan's options, `runOptions` (rewriter/run_options.h): from the environment here;
//   - the width of the byte searches, `vectorWidthInUse` (vectors/vector_width.h): from the
//     processor and the environment here;
//   - the file hooks, `fileHooks` (platform/file_io.h): the platform's own calls;
//   - the message translator and the message and diagnostic outputs, `messageTranslator`,
//     `messageOutput` (output/message_output.h) and `diagnosticOutput`
//     (output/diagnostics.h): set by the translation library as the run starts;
//   - whether only the failures are shown, `onlyFailuresShown` (output/message_output.h):
//     set from the command line;
//   - whether leftovers may be removed in each folder, `leftoversRemovable`
//     (platform/platform.h): set once the run's folders are locked, before the first file.
// and shares, each behind its own lock or protocol: the names of the files it creates,
// held for an end at once (platform/new_files.cc), the interrupt flag (platform/platform.h)
// and the thread that syncs big outputs behind their writer (platform/sync_behind.h).
// Only tests and the fuzz target change a setting after start-up, between their runs.
#pragma once

// Reads every setting the environment gives (TARVEXCOV_SCAN, TARVEXCOV_READ_BUFFER,
// TARVEXCOV_SECTION_MEMORY, TARVEXCOV_PART_SIZE, TARVEXCOV_VECTORS) and puts it in force; called first thing,
// before any thread starts.
void readRunSettings();
