// The platform layer on Windows: "\" paths, the runtime's _findfirst search for "*.fdc" in the
// order it returns names, text-mode files (CR LF on disk, line feeds inside), MoveFileExW moves.
#include "platform/windows_api.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/stdio_calls.h"
#include "platform/platform.h"

const char kPathSeparator = '\\';

namespace {

// Narrow paths are in the code page of the narrow file functions (the ANSI code page unless
// the process switched them to the OEM one); the wide calls get them converted the same way.
bool widePath(const char* path, std::wstring& wide) {
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int length = MultiByteToWideChar(codePage, 0, path, -1, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, 0, path, -1, &wide[0], length) != length) return false;
  wide.resize(static_cast<size_t>(length) - 1);
  return true;
}

// A mode with "x" is created exclusively through _sopen (CREATE_NEW): not every Windows
// runtime's fopen knows "x", and a created file must never take over an existing entry. It
// is opened without sharing, so a second run on the folder cannot open, empty or move it.
FILE* openExclusive(const char* path, const char* mode) {
  std::string streamMode;
  for (const char* c = mode; *c != '\0'; ++c)
    if (*c != 'x') streamMode.push_back(*c);
  int flags = _O_CREAT | _O_EXCL;
  flags |= std::strchr(mode, '+') != nullptr ? _O_RDWR : _O_WRONLY;
  flags |= std::strchr(mode, 'b') != nullptr ? _O_BINARY : _O_TEXT;
  const int fd = _sopen(path, flags, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, streamMode.c_str());
  if (file == nullptr) {
    // No memory for the stream: the file just created new goes again, so nothing is left
    // behind (a file open without sharing can only be deleted once it is closed).
    const int error = errno;
    _close(fd);
    std::remove(path);
    errno = error;
  }
  return file;
}

// Reading takes regular files only: a device name such as a console or a pipe is refused.
FILE* openRegularFile(const char* path, const char* mode) {
  FILE* file = std::fopen(path, mode);
  if (file == nullptr) return nullptr;
  struct _stat64 st;
  if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    errno = kErrorNotRegularFile;
    return nullptr;
  }
  return file;
}

FILE* winOpen(const char* path, const char* mode) {
  if (std::strchr(mode, 'x') != nullptr) return openExclusive(path, mode);
  if (mode[0] == 'r') return openRegularFile(path, mode);
  return std::fopen(path, mode);
}

bool winSync(FILE* file) {
  const int fd = _fileno(file);
  if (fd < 0) return true;  // a stream without a descriptor has nothing to sync
  return _commit(fd) == 0;
}

// The moves are system calls, not runtime ones: their error becomes the errno that the
// runtime would have set, so that the reason told is the same as for the runtime's calls.
bool failWithLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: errno = ENOENT; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    default: errno = EIO; break;
  }
  return false;
}

// The written data reaches the disk before the move returns, also when the move has to copy.
bool winReplace(const char* from, const char* to) {
  std::wstring wideFrom, wideTo;
  if (!widePath(from, wideFrom) || !widePath(to, wideTo)) {
    errno = EINVAL;
    return false;
  }
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
         failWithLastError();
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, in one step.
bool winRenameNoReplace(const char* from, const char* to) {
  std::wstring wideFrom, wideTo;
  if (!widePath(from, wideFrom) || !widePath(to, wideTo)) {
    errno = EINVAL;
    return false;
  }
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) != 0 ||
         failWithLastError();
}

// The volume and the file index of an existing file or folder; `flags` may add
// FILE_FLAG_OPEN_REPARSE_POINT to take a link itself.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD flags = 0) {
  std::wstring wide;
  if (!widePath(path.c_str(), wide)) return false;
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return ok;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                          info.nFileIndexLow};
}

// A move with MOVEFILE_WRITE_THROUGH is on the disk when it returns: a folder has nothing
// left to sync.
bool winSyncFolder(const char*) { return true; }

}  // namespace

const FileHooks platformFileHooks = {winOpen,   stdioRead,   stdioWrite,
                                     stdioFlush,  winSync,   stdioClose,
                                     stdioRemove, winReplace, winRenameNoReplace,
                                     nullptr,   // no system copy: ranges are read and written
                                     nullptr,   // the sync writes everything
                                     nullptr,   // nor is there anything to sync behind
                                     winSyncFolder};
// Global by design: every file call of the tool goes through these, so that a test can put
// a failing call in the place of any one of them.
FileHooks FileHooksSetting::hooks_ = platformFileHooks;

std::vector<std::string> findFdcFiles(const std::string& dir, std::string& problem) {
  std::vector<std::string> names;
  const std::string pattern = joinPath(dir, "*.fdc");
  struct _finddata_t entry;
  const intptr_t search = _findfirst(pattern.c_str(), &entry);
  if (search == -1) {
    // ENOENT: no name matches, or no such folder; anything else kept the search from
    // looking.
    if (errno != ENOENT) problem = systemReason(errno);
    return names;
  }
  do {
    // A folder whose name matches is no FDC file.
    if ((entry.attrib & _A_SUBDIR) != 0) continue;
    // The runtime also returns names whose 8.3 short name matches ("a.fdcx" as "A~1.FDC"):
    // those are no FDC files.
    if (!endsWithFdc(entry.name)) continue;
    names.emplace_back(entry.name);
  } while (_findnext(search, &entry) == 0);
  _findclose(search);
  return names;
}

// Not listed here: a name is looked up where an entry may hold it, always.
bool listFolder(const std::string&, std::vector<std::string>&) { return false; }

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION infoA, infoB;
  if (!fileIdentity(a, infoA) || !fileIdentity(b, infoB)) return false;
  return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
         infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
         infoA.nFileIndexLow == infoB.nFileIndexLow;
}

FILE* openInputFile(const std::string& path) { return fileHooks.open(path.c_str(), "r"); }

// The temporary file is binary: the offsets noted while a section is written stay byte
// offsets. Its line feeds become CR LF when it is copied into the text-mode working file.
// The temporary file is read back as written; the working and report files are written in
// the way output files end their lines here.
const char kTemporaryFileMode[] = "w+bx";
const char kOutputFileMode[] = "wx";

void removeEntryAtOnce(const char* path) { DeleteFileA(path); }

long long monotonicMilliseconds() { return static_cast<long long>(GetTickCount64()); }

// Who may change a folder's entries is told by its access list, which is not read here: the
// files the tool creates lie beside their outputs, opened without sharing (no other program
// can open, empty, move or delete them while the run holds them).
bool othersMayReplaceEntries(const std::string&) { return false; }

bool makeOwnFolder(char*) { return false; }

void removeFolderAtOnce(const char* path) { RemoveDirectoryA(path); }

// A thread's stack is reserved address space, committed as it is used: nothing to limit.
void limitThreadStacks() {}

const bool kTemporaryFileIsOutputText = false;
const bool kOpenFileBlocksItsOtherNames = true;

// Runs take turns through the files themselves: created files are opened without sharing,
// so a leftover that can be removed is no other run's open file.
FolderLocks lockFolders(const std::string&, const std::string&,
                        void (*)(const std::string&)) {
  FolderLocks locks;
  locks.inputHeld = true;
  locks.outputHeld = true;
  return locks;
}
void unlockFolders(FolderLocks&) {}

// Folder permissions are not read: a folder's read-only attribute does not keep files out.
std::string installFolderWithoutSetting() {
  // The path as the ANSI functions take it, grown until it fits; empty when the system
  // cannot tell, which leaves the catalogue folder where the setting's absence puts it.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string folderAbsence(const std::string& dir) { return folderProblem(dir, false); }

std::string folderProblem(const std::string& dir, bool) {
  const DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return systemReason(EACCES);
    return systemReason(ENOENT);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return systemReason(ENOTDIR);
  return std::string();
}

const bool kWindowsHelp = true;

// No progress line on Windows: a console redraws a line differently, and the tool is run
// there mostly by scripts; standard error holds diagnostics only.
bool standardErrorShowsProgress() { return false; }
int standardErrorColumns() { return 0; }
void noteProgressLineDrawn(bool) {}

int exitStatusFor(int count) {
  // A Windows exit code has 32 bits: the full count, and -1 after a rejected version.
  return count;
}

bool identityOfOpenFile(FILE* file, FileIdentity& identity) {
  const intptr_t handle = _get_osfhandle(_fileno(file));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == -1 || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info))
    return false;
  identity = identityOf(info);
  return true;
}

// A positioned read through the handle moves the handle's position under the C runtime's
// stream, so there is none here: a section is then recognised in one piece.
long long readFileAt(FILE*, unsigned long long, char*, size_t) { return -1; }

bool versionOfOpenFile(FILE* file, FileVersion& version) {
  struct _stat64 st;
  if (_fstat64(_fileno(file), &st) != 0) return false;
  version.size = static_cast<unsigned long long>(st.st_size);
  version.modified = static_cast<long long>(st.st_mtime);
  version.changed = static_cast<long long>(st.st_ctime);
  return true;
}

bool identityOfEntry(const std::string& path, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!fileIdentity(path, info, FILE_FLAG_OPEN_REPARSE_POINT)) return false;
  identity = identityOf(info);
  return true;
}

bool isSymbolicLink(const std::string& path) {
  std::wstring wide;
  if (!widePath(path.c_str(), wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The runtime's streams, not the system's handles, are what runs out.
long openFileLimit() { return _getmaxstdio(); }

int usableProcessorCount() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) return 1;
  int count = 0;
  for (; processMask != 0; processMask &= processMask - 1) ++count;
  return count > 0 ? count : 1;
}

// The runtime's texts are English.
std::string systemReason(int error) {
  if (error == kErrorNotRegularFile) return "not a regular file";
  if (error == kErrorChangedWhileRead) return "changed while it was read";
  return error == 0 ? "failed" : std::strerror(error);
}

namespace {
// The exit code of a console program that Ctrl+C or Ctrl+Break ended.
constexpr UINT kControlCExit = 0xC000013A;
// Global by design: the console's handler runs in a thread of the system's own and reaches
// nothing else.
volatile LONG interruptEvent = -1;  // none yet
volatile LONG cleanedUp = 0;
// The event noted when standard output broke, which no console event has.
constexpr LONG kBrokenOutput = 1000;

// Runs in a thread of its own. The first event only asks the run to stop; a second one ends
// the process at once. When the console closes (or the session ends) the process is ended
// as soon as the handler returns, so it returns only once the run has cleaned up, within the
// few seconds the system grants.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
  }
  // A second event ends the process at once, without the clean-up of the runtime, which could
  // wait on the stream the scan's thread holds.
  if (InterlockedCompareExchange(&interruptEvent, static_cast<LONG>(event), -1) != -1) {
    removeHeldNames();
    TerminateProcess(GetCurrentProcess(), kControlCExit);
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    for (int i = 0; i < 400 && cleanedUp == 0; ++i) Sleep(10);
  return TRUE;
}
}  // namespace

void startInterruptWatch() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

bool interruptRequested() { return interruptEvent != -1; }

void giveBackLargeBlocks() {}

bool fileSizeOf(const std::string& path, uint64_t& size) {
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!widePath(path.c_str(), wide) ||
      !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
    return false;
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool hasSeveralNames(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return fileIdentity(path, info, FILE_FLAG_OPEN_REPARSE_POINT) && info.nNumberOfLinks > 1;
}

void noteBrokenOutput() {
  InterlockedCompareExchange(&interruptEvent, kBrokenOutput, -1);
}

void keepInterruptsFromThisThread() {}

void endByInterrupt() {
  InterlockedExchange(&cleanedUp, 1);
  // A broken standard output ends with the status a POSIX shell shows for SIGPIPE.
  ExitProcess(interruptEvent == kBrokenOutput ? 141 : kControlCExit);
}
