// What the tool needs from the operating system: path joining, the search for FDC files,
// file identity, and the ways files are opened, created and moved into place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The separator put between a directory argument and a file name.
extern const char kPathSeparator;

// `dir`, the separator, then `name`; the separator is added even when `dir` ends in one.
std::string joinPath(std::string_view dir, std::string_view name);

// True when the last four characters of `name` are ".fdc", in any case: the names the search
// takes, and only those (a name that merely has a matching 8.3 short name is none of them).
bool endsWithFdc(std::string_view name);

// The names (without directory) of the FDC files in `dir`, in the order they are processed.
// Empty when the directory does not exist or holds none; when the folder cannot be listed,
// `problem` gets the system's reason (e.g. "Too many open files"), else it is left empty.
std::vector<std::string> findFdcFiles(const std::string& dir, std::string& problem);

// The names of every entry of `dir` (without "." and ".."), in no order; false when the
// folder cannot be listed, or where the platform does not list folders for this.
bool listFolder(const std::string& dir, std::vector<std::string>& names);

// True when both paths exist and name the same file.
bool sameFile(const std::string& a, const std::string& b);

// Opens a file for reading: only a regular file is opened, never waiting on a FIFO or reading
// a device without end.
FILE* openInputFile(const std::string& path);

// The section's temporary file beside an output (see createdPathFor): the output's name with
// its last character replaced by "_".
std::string temporaryPathFor(const std::string& outPath);

// The working file beside an output, in which the sections of its new content are assembled:
// the output's name with its last character replaced by "~", so never longer than the name.
std::string workingPathFor(const std::string& outPath);

// The folder a created file lies in: the report's working file lies in the input folder,
// the temporary and working files of the outputs in the output folder; the summary's working
// file lies beside the summary, in a folder that no lock guards.
enum class CreatedIn { InputFolder = 0, OutputFolder = 1, BesideSummary = 2 };

// Whether a run may remove whatever entry has the name of a file it creates, per folder:
// only where it holds the folder's lock (the default, for a caller that locks nothing).
void setLeftoverRemoval(bool inputFolder, bool outputFolder);

// True where setLeftoverRemoval allows removal in the folder: no other run can be at work there.
bool leftoversRemovable(CreatedIn folder);

// Creates `path` as a new file with the fopen `mode`, which holds "x": whatever entry has the
// name is removed first where setLeftoverRemoval allows it, and the creation fails rather
// than follow a link or reuse a file. The name is held from then on (see removeHeldNames).
FILE* createNewFile(const std::string& path, const char* mode, CreatedIn folder);

// The run is about to remove or move a file it created: the name is no longer held.
void releaseHeldName(const std::string& path);

// Removes a file the run created in `folder` and lets its name go, in the order that keeps an
// end at once from leaving it behind where no other run can be at work in the folder, and
// from removing another run's file where one can. False when the removal failed.
bool removeCreatedFile(const std::string& path, CreatedIn folder);

// Removes every file the run created and still holds, with calls a signal handler may make:
// for an end at once, which has no time for the run's own clean-up.
void removeHeldNames();

// A process that goes on after an end at once (a test's, which ends at once inside its own
// body) may create files again: the names that end removed are held no longer.
void startCreatingAgain();

// Removes the entry `path` with one call that a signal handler may make.
void removeEntryAtOnce(const char* path);

// A clock that only goes forward, in milliseconds from an unspecified start (-1 when the
// system cannot tell); a signal handler may read it.
long long monotonicMilliseconds();

// Removes whatever entry has the name `path` (a leftover, or a link), if any.
void removeLeftover(const std::string& path);

// In a folder where users other than the run's own may replace entries (they can write it and
// it is not sticky), the run creates its temporary and working files inside a folder of its
// own there, made new and open to the run's user only, so that no one can swap an entry
// between the check before a move and the move. Elsewhere the files lie beside their
// outputs, under the names below. Made once the folders are locked; a folder the run cannot
// make one in keeps the usual names.
void makeOwnFolders(const std::string& dirIn, const std::string& dirOut);

// Removes the folders of the run's own, once nothing of the run is left in them; at every
// ending, and (from the held names) at an end at once.
void removeOwnFolders();

// The name under which the run creates `path` (a name in `<dir in>` or `<dir out>`): in
// the run's own folder there when it has one, else `path` itself.
std::string createdPathFor(const std::string& path);

// Whether users other than the run's own may remove or rename entries of `dir`: they can
// write it and it is not sticky. False where the system cannot tell (Windows).
bool othersMayReplaceEntries(const std::string& dir);

// Creates a new folder, open to the run's user only, from `pathTemplate` (ending in
// "XXXXXX", which becomes the folder's unique part, written in place); false when it cannot.
bool makeOwnFolder(char* pathTemplate);

// Removes the empty folder `path` with one call that a signal handler may make.
void removeFolderAtOnce(const char* path);

// The threads the tool starts get stacks no larger than they use, so that threads converting
// files side by side leave the address space to the files.
void limitThreadStacks();

// The three files the tool creates, each created new as createNewFile says.
// The temporary file is for writing and reading back; its bytes are exactly the bytes
// written, so places noted while writing are file offsets.
// Their fopen modes, each with "x", as the platform opens them.
extern const char kTemporaryFileMode[];
extern const char kOutputFileMode[];
FILE* createTemporaryFile(const std::string& path);
FILE* createWorkingFile(const std::string& path);
FILE* createReportFile(const std::string& path);

// True where the temporary file holds the output's own bytes, so a complete section can be
// moved into place as it is; false where output files end lines differently on disk.
extern const bool kTemporaryFileIsOutputText;
// True where a file open under one name cannot be replaced or removed under another
// (Windows): a file read under a name that an output of the run also has waits for that
// output's move.
extern const bool kOpenFileBlocksItsOtherNames;

// Locks held on the run's folders so that runs on a folder take turns.
struct FolderLocks {
  int handles[2] = {-1, -1};
  // Whether each folder is the run's alone while it runs: locked, or (Windows) guarded by
  // files opened without sharing.
  bool inputHeld = false;
  bool outputHeld = false;
};

// Takes an exclusive lock on each of the two folders (one when they are the same), waiting
// while another run holds one; `announceWait` is told the folder's name, once, before the
// run waits for it. A folder that cannot be opened or locked is left unlocked. An interrupt
// ends the wait (the caller then finds the run interrupted).
FolderLocks lockFolders(const std::string& dirIn, const std::string& dirOut,
                        void (*announceWait)(const std::string& dir));

// Lets the folders go.
void unlockFolders(FolderLocks& locks);

// Empty when `dir` is a folder the run can use: one it can list (`forWriting` false) or one
// it can create files in (true); otherwise the system's reason, e.g. "No such file or
// directory".
std::string folderProblem(const std::string& dir, bool forWriting);

// The installation folder taken when KELDRADIR is not set: on Windows the folder that holds
// TarvexCov.exe, where the unpacked ZIP keeps its lib\locale; elsewhere empty, which leaves
// the catalogue folder at /lib/locale.
std::string installFolderWithoutSetting();

// Empty when `dir` names a folder, whatever the run may do in it; otherwise the system's
// reason: it does not exist, cannot be reached, or is something else.
std::string folderAbsence(const std::string& dir);

// True on Windows, whose help describes its own exit codes, catalogue folder and manual.
extern const bool kWindowsHelp;

// The exit status for the number of files updated, or for -1 after a rejected version.
int exitStatusFor(int count);

// What tells one file from another: the volume or device, and the file's number on it.
struct FileIdentity {
  unsigned long long volume = 0;
  unsigned long long index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// The identity of an open file; false when the system cannot tell it.
bool identityOfOpenFile(FILE* file, FileIdentity& identity);

// The identity of the entry `path` itself (a link is not followed); false when there is none.
bool identityOfEntry(const std::string& path, FileIdentity& identity);

// True when the entry `path` (a link is not followed) is the very file `file` holds open, or
// when the open file's identity cannot be told; false when another entry took the name.
bool entryHoldsOpenFile(const std::string& path, FILE* file);

// True when the entry `path` is a symbolic link (whatever it points to, if anything).
bool isSymbolicLink(const std::string& path);

// How many files the process may have open at once.
long openFileLimit();

// How many processors the process may run on (its affinity), at least 1.
int usableProcessorCount();

// The error number of an input that is no regular file (a FIFO, a device): above every
// number the system uses.
inline constexpr int kErrorNotRegularFile = 1 << 20;

// The error number of an input that changed between two readings of it.
inline constexpr int kErrorChangedWhileRead = (1 << 20) + 1;

// What tells one version of a file's contents from another: its size and the times of its
// last change of contents and of its entry.
struct FileVersion {
  unsigned long long size = 0;
  long long modified = 0;  // nanoseconds, or as fine as the system keeps them
  long long changed = 0;
  bool operator==(const FileVersion& other) const {
    return size == other.size && modified == other.modified && changed == other.changed;
  }
};

// The version of an open file; false when the system cannot tell it.
bool versionOfOpenFile(FILE* file, FileVersion& version);

// Reads up to `size` bytes of the open file from `offset` into `buffer` without moving the
// stream's position or touching its buffer, so that another thread may read the file this
// way while its owner reads it in order. Returns the count read (short only at the end of
// the file), or -1 on an error or where the system has no such read.
long long readFileAt(FILE* file, unsigned long long offset, char* buffer, size_t size);

// The system's reason for the error number, in English whatever the locale.
std::string systemReason(int error);

// Interrupts (a signal such as SIGINT, SIGTERM or SIGHUP; Ctrl+C or a closed console on
// Windows). The first one only asks the run to stop; the run notices it where it reads,
// waits or starts a file, cleans up and then ends as the interrupt would have ended it. A
// second one ends the process at once, removing the files the run holds on its way out.
struct RunInterrupted {};

// Starts watching for interrupts (signals that were ignored when the tool started stay so).
void startInterruptWatch();

// True once an interrupt asked the run to stop.
bool interruptRequested();

inline void stopIfInterrupted() {
  if (interruptRequested()) throw RunInterrupted();
}

// Memory of a size that only a file's own buffers take is given back to the system when it is
// freed, so that threads converting files one after the other keep only what they use.
void giveBackLargeBlocks();
// The size of the file `path` names, following links; false when it cannot be told.
bool fileSizeOf(const std::string& path, uint64_t& size);
// True when the entry `path` (not followed) is a file with more than one name (hard links):
// on Windows a file open under one name cannot be deleted or replaced under another.
bool hasSeveralNames(const std::string& path);

// Keeps interrupts from being delivered to the calling thread (the placing thread): they are
// the scan's thread's to notice.
void keepInterruptsFromThisThread();

// Standard output broke (the reader went away): the run stops as an interrupt stops it and
// then ends as a broken pipe ends a program (POSIX: by SIGPIPE; Windows: exit status 141).
void noteBrokenOutput();

// The progress line (output/progress_line.h): true where standard error is a terminal that
// can redraw a line (TERM is not "dumb") and standard output is not that same terminal (the
// two descriptors' device and inode differ). Always false on Windows, where the line is not
// drawn.
bool standardErrorShowsProgress();

// The columns of the terminal on standard error; 0 when it cannot be told.
int standardErrorColumns();

// Whether a progress line stands on standard error now: an end at once (a second interrupt)
// then erases it with one call a signal handler may make.
void noteProgressLineDrawn(bool drawn);

// Ends the process as the interrupt that stopped the run does by default.
[[noreturn]] void endByInterrupt();
