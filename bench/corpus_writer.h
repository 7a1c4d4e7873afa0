// Writes synthetic FDC text for the benchmarks: sections of a capsule in one of the three
// marker dialects, with the element mix of generated code, and the one-section stress shapes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class CorpusDialect { Legacy, Commented, Markers };

// Where a section's STATE records go: written where each state is bound (the behaviour
// function node comes before the first state), deferred to the CAPSULE record, or either,
// chosen per section.
enum class CorpusMode { Inline, Deferred, Mixed };

struct CorpusWriter {
  FILE* out = nullptr;
  CorpusDialect dialect = CorpusDialect::Markers;
  uint64_t random = 0x9e3779b97f4a7c15ull;  // the generator's state; the corpus is repeatable
  int32_t nextBranchId = 1;
  uint64_t written = 0;  // bytes written to `out`
};

// A number in [0, bound).
uint32_t nextRandom(CorpusWriter& w, uint32_t bound);

// The section header, preamble, level legend and the file node with the classifier marker.
void writeSectionStart(CorpusWriter& w, const std::string& capsule, int32_t fdNumber);

// The body of a realistic capsule of about `bytes` bytes: states with entry and exit
// actions, operations, transitions, guards, choice points, jumps, helper functions, user
// code and an inline-chains block.
void writeCapsuleBody(CorpusWriter& w, const std::string& capsule, bool inlineStates,
                      uint64_t bytes);

// Stress bodies: `count` distinct states (deferred), transitions, or chains of one
// inline-chains block.
void writeStateStress(CorpusWriter& w, const std::string& capsule, uint32_t count);
void writeTransitionStress(CorpusWriter& w, uint32_t count);
void writeChainStress(CorpusWriter& w, uint32_t count);
