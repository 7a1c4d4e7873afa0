// A long section recognised in parts beside its scan. The run's workers recognise the parts
// ahead of the scan, each from the scan state it assumes at its start; in its turn a part is
// kept where everything it read of that state before setting it is what the scan really has
// there, and is otherwise recognised again by the scan itself. Parts begin and end at line
// starts, and what a kept part gives (its bytes, counts, listed elements, console lines and
// the state it leaves) enters the section in order, as the scan would have given it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "rewriter/line_reader.h"
#include "rewriter/scan_context.h"
#include "rewriter/section_loop.h"

class PartJob;

// The threads that recognise parts: the run's workers.
class PartWorkers {
 public:
  virtual ~PartWorkers() = default;
  // How many threads may take parts.
  virtual size_t partThreads() const = 0;
  // Queues a part for a worker, which calls runPart with it; false when none will.
  virtual bool offerPart(std::shared_ptr<PartJob> job) = 0;
};

// Whether an input of this size may have a section long enough to be recognised in parts.
bool mayGoInParts(uint64_t inputSize);

// The workers that take parts at most: the scan's thread, which enters each kept part into
// the section, keeps no more busy, and each thread that takes parts keeps memory of its own.
inline constexpr size_t kMostPartThreads = 4;

// Recognises the part on the calling worker, unless the scan took it back meanwhile; false
// when memory ran out (the part is then given back, to be recognised in turn).
bool runPart(PartJob& job);

// The parts of the section that scanSection reads: none unless the scan has workers beside
// it, reads a real file and the section may be long. The reader stops at each part's start;
// there the scan calls `arrive`.
class SectionParts {
 public:
  SectionParts(ScanContext& ctx, LineReader& in);
  // Parts not begun are taken back, those under way waited for; the reader stops nowhere.
  ~SectionParts();
  SectionParts(const SectionParts&) = delete;
  SectionParts& operator=(const SectionParts&) = delete;

  // The reader stopped at a part's start: the part is kept (and the reader goes on from its
  // end) or left to the scan, and parts further on are handed out. Returns Stop to go on
  // scanning, or Header when a kept part ended the section at a header line, which `line`
  // then is.
  LinesEnd arrive(ScanContext& ctx, LineReader& in, OutputStream& out, std::string_view& line);

 private:
  void handOut(const ScanContext& ctx, uint64_t from);
  void keepBuffers(PartJob& job);
  void stopAtNextPart(LineReader& in, uint64_t from);
  bool lineStartFrom(uint64_t offset, uint64_t& start) const;

  PartWorkers* workers_ = nullptr;  // null once no more parts are handed out
  LineReader* in_ = nullptr;
  FILE* file_ = nullptr;
  uint64_t size_ = 0;       // the input's size when the section began
  uint64_t partSize_ = 0;
  size_t depth_ = 0;        // the parts handed out at most at once
  uint64_t nextStart_ = 0;  // where the next part to hand out begins; 0 before the first
  std::deque<std::shared_ptr<PartJob>> jobs_;  // handed out, in order, each from its start
  // The buffers of parts done with, for the next ones.
  struct Spare {
    std::unique_ptr<char[]> input;
    size_t capacity;
    std::string bytes;
    std::vector<uint32_t> writes;
  };
  std::vector<Spare> spare_;
  std::string lastLine_;
};
