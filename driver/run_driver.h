// The run: arguments, catalogue, version and dialect, the search for FDC files, one
// rewrite per file, the report file and the total.
#pragma once

// Runs the tool; returns the number of files updated, or -1 for a rejected version.
int runTarvexCov(int argc, char** argv);
