// Faults injected through the file hooks into the rewriting of one FDC file. Whichever file
// call fails, the output file is afterwards either the previous one, untouched, or the
// complete new one; a failure is reported once with the catalogue's message and the file
// counts as not updated; and no working file is left beside the output.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/platform.h"
#include "rewriter/file_rewriter.h"
#include "rewriter/run_options.h"
#include "tests/support/file_rewrite.h"
#include "tests/support/scratch_files.h"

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
const std::string kOneDeferredSection =
    "VE 3\nFD 7\n" + kPrologue +
    "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'M::A'\n"
    "//{{{ZMT state 'S1'\n"
    "@BRANCH MARK=TB ID=1 SUM=0@{\n";

const std::string kOneInlineSection =
    "VE 3\nFD 7\n" + kPrologue +
    "NODE TYPE=FILE NAME=\"c.cpp\"@@ALT@//{{{ZMT classifier 'M::C'\n"
    "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior()\"@Function\n"
    "//{{{ZMT state 'S2'\n"
    "@BRANCH MARK=TB ID=3 SUM=0@{\n";

// An earlier output with another FD number, so that the file is converted again.
const std::string kPreviousOutput = "VE 3 Tarvex 6.5.300.0\nFD 6\nprevious output\n";

// Which file a call was made on.
enum class Role { Input, ExistingOutput, Temporary, Working, Other };

// Sets of roles, for the table of hooks below.
constexpr unsigned roles(std::initializer_list<Role> list) {
  unsigned set = 0;
  for (Role role : list) set |= 1u << static_cast<unsigned>(role);
  return set;
}
constexpr unsigned kNoRole = 0;
constexpr unsigned kAnyRole = ~0u;

struct HookRow;

struct Injection {
  const HookRow* hook = nullptr;  // the hook whose call fails
  int failAt = 0;                 // the n-th call of that hook fails; 0 counts calls only
  bool throwBadAlloc = false;
  int seen = 0;
  bool fired = false;
  Role firedOn = Role::Other;
  std::string inPath, outPath;
  std::vector<std::pair<FILE*, Role>> open;
};
Injection injection;
// The files open are looked up by the thread that writes a big section behind the scan too,
// while the scan's thread opens and closes others.
std::mutex openLock;

Role roleOfPath(const std::string& path) {
  const Injection& in = injection;
  if (path == in.inPath) return Role::Input;
  if (path == in.outPath) return Role::ExistingOutput;
  if (path == temporaryPathFor(in.outPath)) return Role::Temporary;
  if (path == workingPathFor(in.outPath)) return Role::Working;
  return Role::Other;
}

Role roleOfFile(FILE* file) {
  const std::lock_guard<std::mutex> hold(openLock);
  for (const auto& entry : injection.open)
    if (entry.first == file) return entry.second;
  return Role::Other;
}

// One hook of FileHooks as the sweep fails it. Each wrapper asks fails() with its own row
// whether this call is the one to fail, and otherwise calls the platform's own hook.
struct HookRow {
  const char* name;
  void (*install)(FileHooks& hooks);  // puts the failing wrapper into its field
  int error;                          // errno after the failed call
  // Memory runs out where the rewriter allocates: around opening, reading and writing.
  bool mayRunOutOfMemory;
  // Files on which a failed call loses nothing of the new output (a failed delete leaves
  // its file behind, as nothing else can remove it). Any call on the existing output is.
  unsigned harmlessOn;
  // Files on which a failed call must stop the output from being placed.
  unsigned fatalOn;
};

// True when this call is the one to fail.
bool fails(const HookRow& hook, Role role) {
  if (injection.hook != &hook || ++injection.seen != injection.failAt) return false;
  injection.fired = true;
  injection.firedOn = role;
  if (injection.throwBadAlloc) throw std::bad_alloc();
  errno = hook.error;
  return true;
}

const HookRow& hookRow(const char* name);

// Every hook of FileHooks that the rewriter calls, one row each. A hook not listed keeps
// the platform's own call in the sweep.
const HookRow kHooks[] = {
    {"open",
     [](FileHooks& h) {
       h.open = [](const char* path, const char* mode) -> FILE* {
         const Role role = roleOfPath(path);
         if (fails(hookRow("open"), role)) return nullptr;
         FILE* file = platformFileHooks.open(path, mode);
         const std::lock_guard<std::mutex> hold(openLock);
         if (file != nullptr) injection.open.emplace_back(file, role);
         return file;
       };
     },
     EACCES, true, kNoRole, kAnyRole},
    {"read",
     [](FileHooks& h) {
       h.read = [](FILE* file, void* buffer, size_t size) -> long {
         return fails(hookRow("read"), roleOfFile(file)) ? -1
                                                         : platformFileHooks.read(file, buffer, size);
       };
     },
     EIO, true, kNoRole, roles({Role::Input})},
    {"write",
     [](FileHooks& h) {
       h.write = [](FILE* file, const void* data, size_t size) {
         return !fails(hookRow("write"), roleOfFile(file)) &&
                platformFileHooks.write(file, data, size);
       };
     },
     ENOSPC, true, kNoRole, roles({Role::Working})},
    {"flush",
     [](FileHooks& h) {
       h.flush = [](FILE* file) {
         return !fails(hookRow("flush"), roleOfFile(file)) && platformFileHooks.flush(file);
       };
     },
     EIO, false, kNoRole, kNoRole},
    {"sync",
     [](FileHooks& h) {
       h.sync = [](FILE* file) {
         return !fails(hookRow("sync"), roleOfFile(file)) && platformFileHooks.sync(file);
       };
     },
     EIO, false, kNoRole, kAnyRole},
    {"close",
     [](FileHooks& h) {
       h.close = [](FILE* file) {
         const Role role = roleOfFile(file);
         {
           const std::lock_guard<std::mutex> hold(openLock);
           for (auto& entry : injection.open)
             if (entry.first == file) entry.first = nullptr;
         }
         // The stream is gone either way, as after a failing fclose.
         const bool closed = platformFileHooks.close(file);
         return !fails(hookRow("close"), role) && closed;
       };
     },
     EIO, false, roles({Role::Input}), roles({Role::Working})},
    {"remove",
     [](FileHooks& h) {
       h.remove = [](const char* path) {
         return !fails(hookRow("remove"), roleOfPath(path)) && platformFileHooks.remove(path);
       };
     },
     EIO, false, kAnyRole, kNoRole},
    {"replace",
     [](FileHooks& h) {
       h.replace = [](const char* from, const char* to) {
         return !fails(hookRow("replace"), roleOfPath(from)) && platformFileHooks.replace(from, to);
       };
     },
     EIO, false, kNoRole, kAnyRole},
    {"renameNoReplace",
     [](FileHooks& h) {
       h.renameNoReplace = [](const char* from, const char* to) {
         return !fails(hookRow("renameNoReplace"), roleOfPath(from)) &&
                platformFileHooks.renameNoReplace(from, to);
       };
     },
     EIO, false, kNoRole, kAnyRole},
    // The system copy is the one a real run on Linux takes; it is failed by its -1 result
    // and counted on the file it copies into.
    {"copyRange",
     [](FileHooks& h) {
       if (platformFileHooks.copyRange == nullptr) return;
       h.copyRange = [](FILE* from, unsigned long long offset, unsigned long long length,
                        FILE* to) -> long long {
         return fails(hookRow("copyRange"), roleOfFile(to))
                    ? -1
                    : platformFileHooks.copyRange(from, offset, length, to);
       };
     },
     ENOSPC, false, kNoRole, roles({Role::Working})},
    // Only a hint that reports nothing: failing it means the writing starts later.
    {"startWriteback",
     [](FileHooks& h) {
       if (platformFileHooks.startWriteback == nullptr) return;
       h.startWriteback = [](FILE* file) {
         if (!fails(hookRow("startWriteback"), roleOfFile(file)))
           platformFileHooks.startWriteback(file);
       };
     },
     EIO, false, kAnyRole, kNoRole},
};

const HookRow& hookRow(const char* name) {
  for (const HookRow& row : kHooks)
    if (std::strcmp(row.name, name) == 0) return row;
  std::abort();
}

// The platform's hooks with every listed hook wrapped.
FileHooks faultHooks() {
  FileHooks hooks = platformFileHooks;
  for (const HookRow& row : kHooks) row.install(hooks);
  return hooks;
}

bool inSet(unsigned set, Role role) { return (set >> static_cast<unsigned>(role)) & 1u; }

class FileRewriterFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchDir();
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "out");
    injection = Injection();
    injection.inPath = (dir_ / "in" / "a.fdc").string();
    injection.outPath = (dir_ / "out" / "a.fdc").string();
  }
  void TearDown() override {
    changeFileHooks() = platformFileHooks;
    fs::remove_all(dir_);
  }

  // Rewrites the input over the previous output, with the fault hooks in force, from a
  // fresh scan context so that every run starts alike.
  RewriteOutcome rewrite(const std::string& input) {
    writeFile(injection.inPath, input);
    writeFile(injection.outPath, kPreviousOutput);
    injection.seen = 0;
    injection.fired = false;
    injection.open.clear();
    changeFileHooks() = faultHooks();
    const RewriteOutcome outcome = rewriteFile(injection.inPath, injection.outPath);
    // A rewrite stopped by an exception leaves its input open, as the process ends then.
    for (const auto& entry : injection.open)
      if (entry.first != nullptr) std::fclose(entry.first);
    return outcome;
  }

  // The error message that a failure on a file of this role must show.
  std::string expectedMessage(Role role) const {
    switch (role) {
      case Role::Input: return "TarvexCov: Unable to open the file " + injection.inPath + " !\n";
      case Role::Temporary:
        if (injection.hook == &hookRow("open"))
          return "TarvexCov: Unable to create a temporary file on the current directory!\n";
        [[fallthrough]];
      default: return "TarvexCov: Unable to create the file " + injection.outPath + " !\n";
    }
  }

  // Fails each call of each hook in turn and checks what the rewrite left behind.
  void sweep(const std::string& input, bool throwBadAlloc) {
    injection.hook = nullptr;
    const RewriteOutcome clean = rewrite(input);
    ASSERT_EQ(clean.written, 1);
    ASSERT_NE(clean.output, kPreviousOutput);
    const std::vector<std::string> onlyOutput = {"a.fdc"};
    ASSERT_EQ(clean.outNames, onlyOutput);
    const std::string messageStart = "TarvexCov: Unable to ";
    ASSERT_EQ(clean.messages.find(messageStart), std::string::npos);

    int faults = 0;
    for (const HookRow& hook : kHooks) {
      if (throwBadAlloc && !hook.mayRunOutOfMemory) continue;
      injection.hook = &hook;
      injection.throwBadAlloc = throwBadAlloc;
      for (injection.failAt = 1;; ++injection.failAt) {
        const RewriteOutcome got = rewrite(input);
        if (!injection.fired) break;
        ++faults;
        SCOPED_TRACE(std::string("failing ") + hook.name + " call " +
                     std::to_string(injection.failAt));
        EXPECT_EQ(got.input, input);
        if (throwBadAlloc) {
          // Stopped at once: nothing half-written, no working file.
          EXPECT_EQ(got.written, -1);
          EXPECT_TRUE(got.output == kPreviousOutput || got.output == clean.output);
          EXPECT_EQ(got.outNames, onlyOutput);
          continue;
        }
        const Role role = injection.firedOn;
        const bool harmless = role == Role::ExistingOutput || inSet(hook.harmlessOn, role);
        const bool fatal = inSet(hook.fatalOn, role);
        if (harmless) {
          EXPECT_EQ(got.written, 1);
          EXPECT_EQ(got.output, clean.output);
          EXPECT_EQ(got.messages, clean.messages);
          if (&hook != &hookRow("remove")) {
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

// Each input with its sections kept in memory, and written to their temporary files as
// they are scanned (a limit of a few bytes).
void sweepEach(const std::function<void(const std::string& input)>& sweep) {
  struct Input { const char* what; const std::string* text; };
  const Input inputs[] = {{"three sections", &kThreeSections},
                          {"one deferred section", &kOneDeferredSection},
                          {"one inline section", &kOneInlineSection}};
  const size_t limit = runOptions.sectionMemoryLimit;
  for (const size_t memory : {limit, size_t{16}}) {
    changeRunOptions().sectionMemoryLimit = memory;
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::string(input.what) + ", " + std::to_string(memory) + " bytes in memory");
      sweep(*input.text);
    }
  }
  changeRunOptions().sectionMemoryLimit = limit;
}

TEST_F(FileRewriterFaults, AnyFailingCallKeepsThePreviousOutputOrPlacesTheWholeNewOne) {
  sweepEach([this](const std::string& input) { sweep(input, false); });
}

TEST_F(FileRewriterFaults, RunningOutOfMemoryAnywhereLeavesNoWorkingFile) {
  sweepEach([this](const std::string& input) { sweep(input, true); });
}

}  // namespace
