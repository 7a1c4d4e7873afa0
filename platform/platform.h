// What the tool needs from the operating system: path joining, the search for FDC files,
// file identity, and the ways files are opened, created and moved into place.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The separator put between a directory argument and a file name.
extern const char kPathSeparator;

// `dir`, the separator, then `name`; the separator is added even when `dir` ends in one.
std::string joinPath(std::string_view dir, std::string_view name);

// The names (without directory) of the FDC files in `dir`, in the order they are processed.
// Empty when the directory does not exist or holds none.
std::vector<std::string> findFdcFiles(const std::string& dir);

// True when both paths exist and name the same file.
bool sameFile(const std::string& a, const std::string& b);

// Opens an FDC file for reading.
FILE* openInputFile(const std::string& path);

// Creates (or empties) the per-section temporary file for writing and reading back. Its
// bytes are exactly the bytes written, so places noted while writing are file offsets.
FILE* createTemporaryFile(const std::string& path);

// True where the temporary file holds the output's own bytes, so a complete section can be
// moved into place as it is; false where output files end lines differently on disk.
extern const bool kTemporaryFileIsOutputText;

// The working file beside `target` in which the sections of its new content are assembled:
// the name of `target` followed by ".tvxwork".
std::string workingPathFor(const std::string& target);

// Creates that working file anew, exclusively; one that an interrupted run left behind is
// removed first. Stores its path in `workPath`. Returns nullptr when none can be created.
FILE* createWorkingFile(const std::string& target, std::string& workPath);

// The fopen mode of a working file: for writing, created exclusively.
extern const char kWorkingFileMode[];

// Creates (or empties) the report file.
FILE* createReportFile(const std::string& path);

// The exit status for the number of files updated, or for -1 after a rejected version.
int exitStatusFor(int count);
