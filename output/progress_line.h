// The progress line: on a terminal's standard error, while standard output goes elsewhere
// (a log file, a pipe), one line "[done/total] <file name>" that is redrawn in place at most
// ten times a second and erased at every ending, so that the user sees the run move. Never
// drawn in a pipe or a file, nor with TERM=dumb, nor on Windows; it is never in the report or
// on standard output. The terminal is the process's one standard error, so the line is one
// for the process, with its own lock, which every diagnostic line takes too: a diagnostic
// erases the line, stands on a line of its own, and the line comes back after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "output/shown_events.h"

// Starts the line for a run of `total` files where standard error shows it; false (and
// nothing drawn, ever) elsewhere.
bool startProgressLine(size_t total);

// Erases the line and stops redrawing it: at every ending of the run. Nothing once stopped.
void stopProgressLine();

// Writes one whole diagnostic line to standard error, the progress line erased first.
void writeDiagnosticLine(std::string_view line);

// Follows the run's queue: each file shown starting moves the line on.
class ProgressFollower : public ShownFollower {
 public:
  void shown(const ShownEvent& event) override;
};

// The text of the line for the file `name` (control bytes as '?', cut at a UTF-8 boundary to
// fit `columns` when it is not 0), between "\r" and the erase to the end of the line.
std::string progressText(size_t done, size_t total, std::string_view name, int columns);
