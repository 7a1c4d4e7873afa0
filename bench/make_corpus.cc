// make-corpus: writes the benchmark inputs, realistic FDC folders of a chosen total size and
// the stress files that show how the cost per element grows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/corpus_writer.h"

namespace {

// Checks the command line, then drives a single CorpusWriter through the calls of corpus_writer.h,
// with one output file open at a time. For each file the order is createFile, writeSectionStart, a
// body writer, closeFile, and w.out is usable only between the first and the last. The random
// state and the byte count in the writer carry over from file to file, so an added, dropped or
// moved nextRandom call changes the choices that follow it.
constexpr uint64_t kMiB = 1 << 20;

// Exits with 2, where a failed open or close exits with 1. As it does not return, the parse
// functions can end in a call to it without a value of their own.
[[noreturn]] void usage() {
  std::fputs(
      "usage: make-corpus folder   DIALECT MODE MIB  DIR   realistic files, about MIB MiB in all\n"
      "       make-corpus files    DIALECT MODE N    DIR   N small files\n"
      "       make-corpus section  DIALECT MODE MIB  DIR   one file of one section of MIB MiB\n"
      "       make-corpus big      DIALECT MODE MIB N DIR  N files of one section of MIB MiB\n"
      "       make-corpus states   DIALECT N DIR           one section, N distinct states\n"
      "       make-corpus transitions DIALECT N DIR        one section, N distinct transitions\n"
      "       make-corpus chains   DIALECT N DIR           one section, N distinct inline chains\n"
      "       make-corpus version  DIALECT                 the version argument of the dialect\n"
      "DIALECT: legacy | commented | markers   MODE: inline | deferred | mixed\n"
      "DIR is created if missing; files are named Capsule00001.fdc, ...\n",
      stderr);
  std::exit(2);
}

CorpusDialect parseDialect(const char* text) {
  if (std::strcmp(text, "legacy") == 0) return CorpusDialect::Legacy;
  if (std::strcmp(text, "commented") == 0) return CorpusDialect::Commented;
  if (std::strcmp(text, "markers") == 0) return CorpusDialect::Markers;
  usage();
}

// Markers leaves the switch for the last return, so each path has a value. Without a default case,
// compilers can warn when a new dialect is not handled here.
const char* versionOf(CorpusDialect dialect) {
  switch (dialect) {
    case CorpusDialect::Legacy: return "6.4.120.0";
    case CorpusDialect::Commented: return "6.4.200.0";
    case CorpusDialect::Markers: break;
  }
  return "6.5.341.0";
}

CorpusMode parseMode(const char* text) {
  if (std::strcmp(text, "inline") == 0) return CorpusMode::Inline;
  if (std::strcmp(text, "deferred") == 0) return CorpusMode::Deferred;
  if (std::strcmp(text, "mixed") == 0) return CorpusMode::Mixed;
  usage();
}

// The whole text has to be a number: for "12x" the scan stops at the x, so *end is not the
// terminator and the text is refused. Empty text leaves end at the start, and zero is refused too.
uint64_t parseCount(const char* text) {
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) usage();
  return value;
}

// Pads to five digits, so that names sort in serial order up to 99999; serial 7 gives Capsule00007
// and 100000 gives Capsule100000. The longest result, 7 letters and 20 digits, fits the array.
std::string capsuleName(uint64_t serial) {
  char name[32];
  std::snprintf(name, sizeof name, "Capsule%05llu", static_cast<unsigned long long>(serial));
  return name;
}

FILE* createFile(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name + ".fdc";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  // The stream goes on using this buffer until it is closed, so it has to outlive the function.
  // All files share it: a second file opened before the first is closed would overwrite its
  // pending bytes. setvbuf has to come before the first write.
  static char buffer[1 << 20];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  return file;
}

// Up to a full buffer may still be waiting here, so a full disk can show itself only at the close.
void closeFile(FILE* file) {
  if (std::fclose(file) != 0) {
    std::perror("make-corpus");
    std::exit(1);
  }
}

// Draws a number only for Mixed, so Inline and Deferred leave the random sequence as it was.
bool inlineFor(CorpusWriter& w, CorpusMode mode) {
  if (mode == CorpusMode::Mixed) return nextRandom(w, 2) == 0;
  return mode == CorpusMode::Inline;
}

// One file of one to three sections (two in ten files have more than one), each a capsule.
void writeFile(CorpusWriter& w, const std::string& dir, uint64_t serial, CorpusMode mode,
               uint64_t bytes) {
  const std::string name = capsuleName(serial);
  w.out = createFile(dir, name);
  const uint32_t pick = nextRandom(w, 10);
  // Picks 0 to 7 give one section, 8 gives two and 9 gives three.
  const uint32_t sections = pick < 8 ? 1 : pick < 9 ? 2 : 3;
  for (uint32_t s = 0; s < sections; ++s) {
    // The first section carries the file's own name; the others become Capsule00003Part1 and
    // Capsule00003Part2, so no two sections of a file share a capsule name.
    const std::string capsule = s == 0 ? name : name + "Part" + std::to_string(s);
    writeSectionStart(w, capsule, static_cast<int32_t>(serial));
    // The sections share `bytes` evenly, rounded down. The section start is not taken out of the
    // share, so a file comes out somewhat larger than its body size.
    writeCapsuleBody(w, capsule, inlineFor(w, mode), bytes / sections);
  }
  closeFile(w.out);
}

// Files of 64 KiB to 4 MiB, most of them small, until the folder holds about `total` bytes.
void writeFolder(CorpusWriter& w, const std::string& dir, CorpusMode mode, uint64_t total) {
  uint64_t serial = 0;
  // The count covers the files written so far, section starts included, so the loop ends on what
  // was really written and not on the sizes asked for.
  while (w.written < total) {
    const uint32_t pick = nextRandom(w, 100);
    // Picks 0 to 59 give 64 KiB to just under 512 KiB, 60 to 89 give 512 KiB to just under 2 MiB,
    // and 90 to 99 give 2 MiB to just under 4 MiB.
    uint64_t bytes = pick < 60 ? 64 * 1024 + nextRandom(w, 448 * 1024)
                     : pick < 90 ? 512 * 1024 + nextRandom(w, 1536 * 1024)
                                 : 2 * kMiB + nextRandom(w, 2 * kMiB);
    // The loop condition keeps this unsigned difference above zero. The last file is cut to what
    // remains, and so may be smaller than 64 KiB.
    if (bytes > total - w.written) bytes = total - w.written;
    writeFile(w, dir, ++serial, mode, bytes);
  }
}

// One file of one section, a capsule of about `bytes` bytes.
void writeOneSectionFile(CorpusWriter& w, const std::string& dir, uint64_t serial,
                         CorpusMode mode, uint64_t bytes) {
  const std::string name = capsuleName(serial);
  w.out = createFile(dir, name);
  writeSectionStart(w, name, static_cast<int32_t>(serial));
  writeCapsuleBody(w, name, inlineFor(w, mode), bytes);
  closeFile(w.out);
}

void writeSmallFiles(CorpusWriter& w, const std::string& dir, CorpusMode mode, uint64_t count) {
  // Bodies are of 2048 to 8191 bytes. The size is drawn before the call, and so before the draw
  // that Mixed makes inside it.
  for (uint64_t serial = 1; serial <= count; ++serial)
    writeOneSectionFile(w, dir, serial, mode, 2048 + nextRandom(w, 6144));
}

// Files of one big section each: the shape whose I/O the scan has to keep up with.
void writeBigFiles(CorpusWriter& w, const std::string& dir, CorpusMode mode, uint64_t bytes,
                   uint64_t count) {
  for (uint64_t serial = 1; serial <= count; ++serial)
    writeOneSectionFile(w, dir, serial, mode, bytes);
}

void writeStress(CorpusWriter& w, const std::string& dir, const std::string& shape,
                 uint64_t count) {
  w.out = createFile(dir, "Stress");
  writeSectionStart(w, "Stress", 1);
  const uint32_t n = static_cast<uint32_t>(count);
  // Names other than these two are taken as chains, which holds because main lets only the three
  // stress commands through.
  if (shape == "states")
    writeStateStress(w, "Stress", n);
  else if (shape == "transitions")
    writeTransitionStress(w, n);
  else
    writeChainStress(w, n);
  closeFile(w.out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  const std::string command = argv[1];
  CorpusWriter w;
  w.dialect = parseDialect(argv[2]);
  // Answered before the checks below, as it is the one command with neither a count nor a folder.
  if (command == "version" && argc == 3) {
    std::puts(versionOf(w.dialect));
    return 0;
  }
  const bool withMode = command == "folder" || command == "files" || command == "section";
  const bool stress = command == "states" || command == "transitions" || command == "chains";
  const bool big = command == "big" && argc == 7;
  // The argument count has to match the command exactly; the branches below index argv by position
  // and rely on it.
  if (!(withMode && argc == 6) && !(stress && argc == 5) && !big) usage();
  // The folder is last in each remaining form, whatever number of arguments stands before it.
  const std::string dir = argv[argc - 1];
  std::error_code ignored;  // a folder that cannot be made fails at the first file
  std::filesystem::create_directories(dir, ignored);
  if (command == "folder")
    writeFolder(w, dir, parseMode(argv[3]), parseCount(argv[4]) * kMiB);
  else if (big)
    writeBigFiles(w, dir, parseMode(argv[3]), parseCount(argv[4]) * kMiB, parseCount(argv[5]));
  else if (command == "files")
    writeSmallFiles(w, dir, parseMode(argv[3]), parseCount(argv[4]));
  else if (command == "section")
    writeOneSectionFile(w, dir, 1, parseMode(argv[3]), parseCount(argv[4]) * kMiB);
  else
    writeStress(w, dir, command, parseCount(argv[3]));
  return 0;
}
