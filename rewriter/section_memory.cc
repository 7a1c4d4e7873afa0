// The section memory, sized to the run options.
#include "rewriter/section_memory.h"

#include "rewriter/run_options.h"

void useSectionMemory(SectionMemory& section, OutputMemory& memory) {
  if (memory.sectionSize != runOptions.sectionMemoryLimit) {
    memory.sectionSize = runOptions.sectionMemoryLimit;
    memory.section.reset(new char[memory.sectionSize]);
  }
  useOwnBuffer(section.stream, memory.section.get(), memory.sectionSize);
}
