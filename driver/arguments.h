// The command line: options wherever they stand (until "--"), and the folders and version.
#pragma once

#include <string>
#include <vector>

// The most files a run may be asked to convert side by side (the open-file limit and the
// memory for files converted ahead may allow fewer).
inline constexpr int kMaxJobs = 64;

// What the command line asks for.
enum class ArgumentRequest {
  Run,      // convert: `operands` should be <dir in> <dir out> <version>
  Help,     // "--help" or "-h": the help, nothing else
  Version,  // "--version": the version and licence, nothing else
  Refused,  // an option the tool does not know, or a bad value: `refusal` says which
};

struct Arguments {
  ArgumentRequest request = ArgumentRequest::Run;
  bool strict = false;  // "--strict": the status says how the run went
  int jobs = 1;         // files converted side by side
  bool quiet = false;   // "--quiet" or "-q": only the failures and the total are shown
  std::string jsonPath;  // "--json FILE": where the run's summary for machines goes; empty: none
  std::vector<std::string> operands;
  std::string refusal;  // the reason, without the tool's name
};

// Reads argv[1..argc-1]. An argument that begins with "--", or with "-" and a letter, is an
// option until an argument "--"; every other one is an operand ("-6.5.341.0" and "-" are).
// A help or version request anywhere wins over everything else (the first of them counts);
// otherwise the first refused option stands. Without "--jobs" the run takes `defaultJobs`,
// held to 1 .. kMaxJobs.
Arguments parseArguments(int argc, const char* const* argv, int defaultJobs);
