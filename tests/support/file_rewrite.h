// Test support: one input file rewritten on disk by the product, from a fresh scan context,
// with its messages captured and what it left behind read back.
#pragma once

#include <string>
#include <vector>

struct RewriteOutcome {
  int written = 0;  // processFdcFile's result; -1 when memory ran out
  std::string messages;
  std::string output;  // the output file afterwards, empty when there is none
  std::string input;   // the input file afterwards
  std::vector<std::string> outNames;  // the entries beside the output, in byte order
};

// Rewrites `inPath` into `outPath` with the file hooks in force (element markers, version
// 6.5.341.0), then puts the platform's hooks back. Memory running out ends the rewrite as
// the entry point ends it: the working files are discarded.
RewriteOutcome rewriteFile(const std::string& inPath, const std::string& outPath);
