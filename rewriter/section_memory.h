// The memory a section is assembled in: the section being scanned stays in memory up to the
// run's limit and spills into its temporary file past it; the sections placed into the
// working file pass through a buffer of their own. The run keeps both from file to file.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/file_io.h"
#include "platform/write_behind.h"

// The section being scanned: its temporary file, behind the run's section memory.
struct SectionMemory {
  OutputStream stream;
  // True once bytes went on to the temporary file (or a write to it failed): the section is
  // then no longer whole in memory.
  bool spilled() const { return stream.handedOver != 0 || stream.failed; }
  // The section as memory holds it; empty once it spilled.
  std::string_view kept() const {
    return std::string_view(stream.buffer, spilled() ? 0 : stream.used);
  }
};

// The buffers of a run's output assembly, set aside once and reused by every file.
struct OutputMemory {
  // Sections are written in many small records and lines. A buffer far larger than a disk
  // block lets each write(2) carry a quarter of a mebibyte instead of 4 KiB. One stream is
  // placed into at a time (the working file, or the temporary file when a section kept in
  // memory becomes the output there), so it has one buffer for the run.
  static constexpr size_t kPlacingBufferSize = 1 << 18;
  std::unique_ptr<char[]> placing{new char[kPlacingBufferSize]};
  // The section memory, as large as the run options say. It is not cleared: the system
  // gives it pages only as a section writes into them.
  std::unique_ptr<char[]> section;
  size_t sectionSize = 0;
  // For a section that outgrows that memory: a second buffer of its size and the thread
  // that writes one of the two to the temporary file while the scan fills the other, set
  // aside at the first such section. Declared last, the thread ends before the buffers go.
  std::unique_ptr<char[]> spare;
  size_t spareSize = 0;
  std::unique_ptr<WriteBehind> writer;
};

// Gives `section` the run's section memory, sized to the run options' limit (set aside anew
// only when the limit changed).
void useSectionMemory(SectionMemory& section, OutputMemory& memory);
