// The command line as console tools read it: options anywhere before "--", each known one
// taken, anything else refused before the run reads a file.
#include "driver/arguments.h"

#include <algorithm>
#include <string_view>

#include "platform/platform.h"

namespace {

bool isOption(std::string_view arg) {
  if (arg.size() >= 2 && arg[0] == '-' && arg[1] == '-') return true;
  if (arg.size() < 2 || arg[0] != '-') return false;
  const char c = arg[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Notes the first refusal of the command line; later ones are not told.
void refuse(Arguments& args, const std::string& reason) {
  if (args.refusal.empty()) args.refusal = reason;
}

// Takes `text` as the worker count given with `option`, or refuses it: digits only, from 1
// to kMaxJobs.
void takeJobs(Arguments& args, std::string_view option, std::string_view text) {
  int count = 0;
  bool digits = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9') digits = false;
    if (!digits) break;
    count = std::min(count * 10 + (c - '0'), kMaxJobs + 1);
  }
  if (digits && count >= 1 && count <= kMaxJobs) {
    args.jobs = count;
    return;
  }
  refuse(args, "invalid " + std::string(option) + " value \"" + std::string(text) +
                   "\" (a number from 1 to " + std::to_string(kMaxJobs) + " expected)");
}

// Takes `text` as the summary's file name, or refuses it: an empty name, and the name of an
// FDC file, which the summary would replace (an input typed or completed by mistake).
void takeJsonPath(Arguments& args, std::string_view text) {
  const std::string_view name = text.substr(text.find_last_of("/\\") + 1);
  if (text.empty() || name.empty() || endsWithFdc(name)) {
    refuse(args, "invalid --json value \"" + std::string(text) +
                     "\" (the name of a file to write, not a folder or an FDC file, expected)");
    return;
  }
  args.jsonPath = text;
}

// Notes the first help or version request.
void request(Arguments& args, ArgumentRequest wanted, bool& requested) {
  if (requested) return;
  requested = true;
  args.request = wanted;
}

}  // namespace

Arguments parseArguments(int argc, const char* const* argv, int defaultJobs) {
  Arguments args;
  args.jobs = std::clamp(defaultJobs, 1, kMaxJobs);
  bool requested = false;  // a help or version request came
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnd || !isOption(arg)) {
      args.operands.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--strict") {
      args.strict = true;
    } else if (arg == "--help" || arg == "-h") {
      request(args, ArgumentRequest::Help, requested);
    } else if (arg == "--version") {
      request(args, ArgumentRequest::Version, requested);
    } else if (arg == "--jobs" || arg == "-j") {
      // The value is the next argument, whatever it looks like, as for any option that
      // takes one.
      if (i + 1 < argc) {
        takeJobs(args, arg, argv[++i]);
      } else {
        refuse(args, "option " + std::string(arg) + " needs a value (a number from 1 to " +
                         std::to_string(kMaxJobs) + ")");
      }
    } else if (arg.substr(0, 7) == "--jobs=") {
      takeJobs(args, "--jobs", arg.substr(7));
    } else if (arg == "--json") {
      if (i + 1 < argc)
        takeJsonPath(args, argv[++i]);
      else
        refuse(args, "option --json needs a value (the summary's file name)");
    } else if (arg.substr(0, 7) == "--json=") {
      takeJsonPath(args, arg.substr(7));
    } else if (arg.substr(0, 2) == "-j") {
      // "-j4", as make and ninja take it.
      takeJobs(args, "-j", arg.substr(2));
    } else if (arg == "--quiet" || arg == "-q") {
      args.quiet = true;
    } else {
      refuse(args, "unknown option " + std::string(arg));
    }
  }
  if (!requested && !args.refusal.empty()) args.request = ArgumentRequest::Refused;
  return args;
}
