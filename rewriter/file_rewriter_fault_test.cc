// Faults injected through the file hooks into the rewriting of one FDC file. Whichever file
// call fails, the output file is afterwards either the previous one, untouched, or the
// complete new one; a failure is reported once with the catalogue's message and the file
// counts as not updated; and no working file is left beside the output.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/message_output.h"
#include "platform/file_io.h"
#include "rewriter/durable_placement.h"
#include "rewriter/file_rewriter.h"
#include "rewriter/scan_context.h"

namespace fs = std::filesystem;

namespace {

// The legend and file node that bring a section to its body.
const std::string kPrologue =
    "@RIK\n"
    "   (\"&Functions\"=0,\n"
    "    \"-&Exits\"=1),\n"
    "    \"Functions and exits\"=0),\n";

// Three sections: deferred STATE records (the copy path), no element at all (not placed),
// and STATE records all written inline (copied whole behind the first).
const std::string kThreeSections =
    "VE 3\nFD 7\n" + kPrologue +
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'M::A'\n"
    "//{{{ZMT state 'S1'\n"
    "@BRANCH MARK=TB ID=1 SUM=0@{\n"
    "//{{{ZMT transition 't1'\n"
    "@BRANCH MARK=TB ID=2 SUM=1@{\n"
    "}@/BRANCH@@/NODE@\n"
    "VE 3\nFD 7\n" + kPrologue +
    "NODE TYPE=FILE NAME=\"b.cpp\"@@ALT@\n"
    "plain code\n"
    "VE 3\nFD 7\n" + kPrologue +
    "NODE TYPE=FILE NAME=\"c.cpp\"@@ALT@//{{{ZMT classifier 'M::C'\n"
    "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior()\"@Function\n"
    "//{{{ZMT state 'S2'\n"
    "@BRANCH MARK=TB ID=3 SUM=0@{\n";

// One section whose STATE records are all inline: its temporary file is moved into place.
const std::string kOneInlineSection =
    "VE 3\nFD 7\n" + kPrologue +
    "NODE TYPE=FILE NAME=\"c.cpp\"@@ALT@//{{{ZMT classifier 'M::C'\n"
    "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior()\"@Function\n"
    "//{{{ZMT state 'S2'\n"
    "@BRANCH MARK=TB ID=3 SUM=0@{\n";

// An earlier output with another FD number, so that the file is converted again.
const std::string kPreviousOutput = "VE 3 Tarvex 6.5.300.0\nFD 6\nprevious output\n";

enum class Call { Open, Read, Write, Flush, Sync, Close, Remove, Replace };
const char* const kCallNames[] = {"open",  "read",  "write",  "flush",
                                  "sync",  "close", "remove", "replace"};

// Which file a call was made on.
enum class Role { Input, ExistingOutput, Temporary, Working, Other };

struct Injection {
  Call call = Call::Open;
  int failAt = 0;        // the n-th call of that kind fails; 0 counts calls only
  bool throwBadAlloc = false;
  int seen = 0;
  bool fired = false;
  Role firedOn = Role::Other;
  std::string inPath, outPath;
  std::vector<std::pair<FILE*, Role>> open;
};
Injection injection;

Role roleOfPath(const std::string& path) {
  const Injection& in = injection;
  if (path == in.inPath) return Role::Input;
  if (path == in.outPath) return Role::ExistingOutput;
  if (path == in.outPath.substr(0, in.outPath.size() - 1) + "_") return Role::Temporary;
  if (path.rfind(in.outPath + ".tvx", 0) == 0) return Role::Working;
  return Role::Other;
}

Role roleOfFile(FILE* file) {
  for (const auto& entry : injection.open)
    if (entry.first == file) return entry.second;
  return Role::Other;
}

// True when this call is the one to fail.
bool fails(Call call, Role role) {
  if (injection.call != call || ++injection.seen != injection.failAt) return false;
  injection.fired = true;
  injection.firedOn = role;
  if (injection.throwBadAlloc) throw std::bad_alloc();
  errno = call == Call::Open ? EACCES : call == Call::Write ? ENOSPC : EIO;
  return true;
}

FILE* faultOpen(const char* path, const char* mode) {
  const Role role = roleOfPath(path);
  if (fails(Call::Open, role)) return nullptr;
  FILE* file = platformFileHooks.open(path, mode);
  if (file != nullptr) injection.open.emplace_back(file, role);
  return file;
}
long faultRead(FILE* file, void* buffer, size_t size) {
  return fails(Call::Read, roleOfFile(file)) ? -1 : platformFileHooks.read(file, buffer, size);
}
bool faultWrite(FILE* file, const void* data, size_t size) {
  return !fails(Call::Write, roleOfFile(file)) && platformFileHooks.write(file, data, size);
}
bool faultFlush(FILE* file) {
  return !fails(Call::Flush, roleOfFile(file)) && platformFileHooks.flush(file);
}
bool faultSync(FILE* file) {
  return !fails(Call::Sync, roleOfFile(file)) && platformFileHooks.sync(file);
}
bool faultClose(FILE* file) {
  const Role role = roleOfFile(file);
  for (auto& entry : injection.open)
    if (entry.first == file) entry.first = nullptr;
  // The stream is gone either way, as after a failing fclose.
  const bool closed = platformFileHooks.close(file);
  return !fails(Call::Close, role) && closed;
}
bool faultRemove(const char* path) {
  return !fails(Call::Remove, roleOfPath(path)) && platformFileHooks.remove(path);
}
bool faultReplace(const char* from, const char* to) {
  return !fails(Call::Replace, roleOfPath(from)) && platformFileHooks.replace(from, to);
}

const FileHooks kFaultHooks = {faultOpen,  faultRead,   faultWrite,
                               faultFlush, faultSync,   faultClose,
                               faultRemove, faultReplace, platformFileHooks.renameNoReplace};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// What one rewrite left behind.
struct Outcome {
  int written = 0;
  std::string messages;
  std::string output;
  std::string input;
  std::set<std::string> outNames;
};

class FileRewriterFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarvexcov-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "out");
    injection = Injection();
    injection.inPath = (dir_ / "in" / "a.fdc").string();
    injection.outPath = (dir_ / "out" / "a.fdc").string();
  }
  void TearDown() override {
    fileHooks = platformFileHooks;
    messageOutput = stdout;
    fs::remove_all(dir_);
  }

  // Rewrites the input over the previous output, with the hooks in force, from a fresh
  // scan context so that every run starts alike.
  Outcome rewrite(const std::string& input) {
    writeAll(injection.inPath, input);
    writeAll(injection.outPath, kPreviousOutput);
    scanContext = ScanContext();
    scanContext.generatorVersion = "6.5.341.0";
    scanContext.dialect = MarkerDialect::ElementMarkers;
    injection.seen = 0;
    injection.fired = false;
    injection.open.clear();
    char* text = nullptr;
    size_t size = 0;
    messageOutput = open_memstream(&text, &size);
    fileHooks = kFaultHooks;
    Outcome outcome;
    try {
      outcome.written = processFdcFile(injection.inPath, injection.outPath) + finishPlacements();
    } catch (const std::bad_alloc&) {
      // What the entry point does when memory runs out.
      finishPlacements();
      outcome.written = -1;
    }
    fileHooks = platformFileHooks;
    // A rewrite stopped by an exception leaves its input open, as the process ends then.
    for (const auto& entry : injection.open)
      if (entry.first != nullptr) std::fclose(entry.first);
    std::fclose(messageOutput);
    messageOutput = stdout;
    outcome.messages.assign(text, size);
    std::free(text);
    outcome.output = readAll(injection.outPath);
    outcome.input = readAll(injection.inPath);
    outcome.outNames = namesIn(dir_ / "out");
    return outcome;
  }

  // The error message that a failure on a file of this role must show.
  std::string expectedMessage(Role role) const {
    switch (role) {
      case Role::Input: return "TarvexCov: Unable to open the file " + injection.inPath + " !\n";
      case Role::Temporary:
        if (injection.call == Call::Open)
          return "TarvexCov: Unable to create a temporary file on the current directory!\n";
        [[fallthrough]];
      default: return "TarvexCov: Unable to create the file " + injection.outPath + " !\n";
    }
  }

  // Fails each call of each kind in turn and checks what the rewrite left behind.
  void sweep(const std::string& input, bool throwBadAlloc) {
    injection.failAt = 0;
    const Outcome clean = rewrite(input);
    ASSERT_EQ(clean.written, 1);
    ASSERT_NE(clean.output, kPreviousOutput);
    const std::set<std::string> onlyOutput = {"a.fdc"};
    ASSERT_EQ(clean.outNames, onlyOutput);
    const std::string messageStart = "TarvexCov: Unable to ";
    ASSERT_EQ(clean.messages.find(messageStart), std::string::npos);

    int faults = 0;
    for (int c = 0; c <= static_cast<int>(Call::Replace); ++c) {
      injection.call = static_cast<Call>(c);
      // Memory runs out where the rewriter allocates: around opening, reading and writing.
      if (throwBadAlloc && injection.call != Call::Open && injection.call != Call::Read &&
          injection.call != Call::Write)
        continue;
      injection.throwBadAlloc = throwBadAlloc;
      for (injection.failAt = 1;; ++injection.failAt) {
        const Outcome got = rewrite(input);
        if (!injection.fired) break;
        ++faults;
        const std::string what = std::string("failing ") + kCallNames[c] + " call " +
                                 std::to_string(injection.failAt);
        SCOPED_TRACE(what);
        EXPECT_EQ(got.input, input);
        if (throwBadAlloc) {
          // Stopped at once: nothing half-written, no working file.
          EXPECT_EQ(got.written, -1);
          EXPECT_TRUE(got.output == kPreviousOutput || got.output == clean.output);
          EXPECT_EQ(got.outNames, onlyOutput);
          continue;
        }
        const Role role = injection.firedOn;
        // Calls whose failure loses nothing of the new output; a failed delete leaves its
        // file behind, as nothing else can remove it.
        const bool harmless = role == Role::ExistingOutput || injection.call == Call::Remove ||
                              (injection.call == Call::Close && role == Role::Input);
        // Calls whose failure must stop the output from being placed.
        const bool fatal = injection.call == Call::Sync || injection.call == Call::Replace ||
                           (injection.call == Call::Open && !harmless) ||
                           (injection.call == Call::Read && role == Role::Input) ||
                           (injection.call == Call::Write && role == Role::Working) ||
                           (injection.call == Call::Close && role == Role::Working);
        if (harmless) {
          EXPECT_EQ(got.written, 1);
          EXPECT_EQ(got.output, clean.output);
          EXPECT_EQ(got.messages, clean.messages);
          if (injection.call != Call::Remove) {
            EXPECT_EQ(got.outNames, onlyOutput);
          }
          continue;
        }
        if (fatal) {
          EXPECT_EQ(got.written, 0);
        }
        EXPECT_EQ(got.outNames, onlyOutput);
        if (got.written == 1) {
          EXPECT_EQ(got.output, clean.output);
          EXPECT_EQ(got.messages, clean.messages);
        } else {
          EXPECT_EQ(got.written, 0);
          EXPECT_EQ(got.output, kPreviousOutput);
          // One message, the catalogue's for that file, and only that one.
          const std::string message = expectedMessage(role);
          const size_t at = got.messages.find(message);
          EXPECT_NE(at, std::string::npos) << got.messages;
          EXPECT_EQ(got.messages.find(messageStart), at) << got.messages;
          EXPECT_EQ(got.messages.find(messageStart, at + 1), std::string::npos) << got.messages;
        }
      }
    }
    EXPECT_GT(faults, 0);
  }

  fs::path dir_;
};

TEST_F(FileRewriterFaults, AnyFailingCallKeepsThePreviousOutputOrPlacesTheWholeNewOne) {
  for (const std::string* input : {&kThreeSections, &kOneInlineSection}) {
    SCOPED_TRACE(input == &kThreeSections ? "three sections" : "one inline section");
    sweep(*input, false);
  }
}

TEST_F(FileRewriterFaults, RunningOutOfMemoryAnywhereLeavesNoWorkingFile) {
  for (const std::string* input : {&kThreeSections, &kOneInlineSection}) {
    SCOPED_TRACE(input == &kThreeSections ? "three sections" : "one inline section");
    sweep(*input, true);
  }
}

}  // namespace
