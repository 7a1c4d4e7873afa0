// The byte searches that every line read, every marker search and the capsule watch pass
// through, in the lane that vector_width.h chose. Each search is written once, in
// kernels.inc; the lanes are chosen in one place, the dispatch table below, a row per width.
// A search within a line, mostly a few dozen bytes, is made inline in the build's line
// blocks (16 bytes: SSE2 on x86-64, NEON on arm64), one a step; only its part past 64 bytes
// goes to the lane's row, which takes the lane's widest blocks. The key search over a run of
// lines goes to the row from 64 bytes on, past a first line block looked at inline. Under
// VectorWidth::Scalar every search is the row's, byte by byte (the marker searches: by find).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vectors/compiler.h"
#include "vectors/vector_types.h"
#include "vectors/vector_width.h"

// What a search looks for: one byte given at run time, or a set of key bytes fixed where the
// search is written.
struct OneByte {
  char byte;
};
template <char... Keys>
struct KeySet {};

// Stretches up to this long are looked at inline.
inline constexpr size_t kInlineSearchBytes = 64;

// The kernels for code compiled for the build's own instruction set.
namespace kernels {
#define TARVEXCOV_KERNEL TARVEXCOV_ALWAYS_INLINE
#define TARVEXCOV_LANE_ENTRY
#include "vectors/kernels.inc"
#undef TARVEXCOV_LANE_ENTRY
#undef TARVEXCOV_KERNEL
}  // namespace kernels

#if TARVEXCOV_AVX2
// The same kernels compiled for AVX2, for the 32-byte blocks.
namespace avx2Kernels {
#define TARVEXCOV_KERNEL TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE
#define TARVEXCOV_LANE_ENTRY TARVEXCOV_AVX2_CODE
#include "vectors/kernels.inc"
#undef TARVEXCOV_LANE_ENTRY
#undef TARVEXCOV_KERNEL
}  // namespace avx2Kernels
#endif

// A lane's out-of-line searches for one byte and its line-feed words; with its search for the
// key set Keys, its row of the dispatch table.
struct LaneSearches {
  size_t (*byteOffset)(const char* data, size_t length, char byte);
  size_t (*lastByteOffset)(const char* data, size_t length, char byte);
  void (*lineFeedWords)(const char* data, size_t blocks, char next, uint64_t* lineFeeds,
                        uint64_t* beforeNext);
};
template <char... Keys>
struct LaneRow {
  LaneSearches searches;
  size_t (*keyOffset)(const char* data, size_t length);
};

// The row of the lane V in the build's own instruction set.
template <class V, char... Keys>
constexpr LaneRow<Keys...> kernelsRow() {
  return {{kernels::laneByteOffset<V>, kernels::laneLastByteOffset<V>,
           kernels::laneLineFeedWords<V>},
          kernels::laneKeyOffset<V, Keys...>};
}

// The dispatch table: a row per width, in the order of kVectorWidths. A width that this build
// cannot take is never in force; its row is the plain lane's.
template <char... Keys>
inline constexpr LaneRow<Keys...> kLaneRows[] = {
    kernelsRow<ScalarBytes, Keys...>(),
#if TARVEXCOV_SSE2
    kernelsRow<Sse2Bytes, Keys...>(),
#else
    kernelsRow<ScalarBytes, Keys...>(),
#endif
#if TARVEXCOV_AVX2
    {{avx2Kernels::laneByteOffset<Avx2Bytes>, avx2Kernels::laneLastByteOffset<Avx2Bytes>,
      avx2Kernels::laneLineFeedWords<Avx2Bytes>},
     avx2Kernels::laneKeyOffset<Avx2Bytes, Keys...>},
#else
    kernelsRow<ScalarBytes, Keys...>(),
#endif
#if TARVEXCOV_NEON
    kernelsRow<NeonBytes, Keys...>(),
#else
    kernelsRow<ScalarBytes, Keys...>(),
#endif
};
static_assert(sizeof kLaneRows<> / sizeof kLaneRows<>[0] == kVectorWidthCount,
              "a row for every width");

// The row of the lane in force: the one dispatch point.
template <char... Keys>
TARVEXCOV_ALWAYS_INLINE const LaneRow<Keys...>& laneInUse() {
  return kLaneRows<Keys...>[static_cast<size_t>(vectorWidthInUse)];
}
TARVEXCOV_ALWAYS_INLINE const LaneSearches& searchesInUse() { return laneInUse<>().searches; }

// byteOffset past its first kInlineSearchBytes, in the widest blocks of the lane in force;
// under VectorWidth::Scalar the whole search, byte by byte. A call of its own, so that the
// inline searches stay small.
size_t longByteOffset(const char* data, size_t length, char byte);

// Hands the search to longByteOffset after the inline bytes.
struct LongByteSearch {
  static constexpr size_t kLimit = kInlineSearchBytes;
  size_t operator()(const char* data, size_t length, OneByte key) const {
    return longByteOffset(data, length, key.byte);
  }
};

// byteOffset for a caller that has already seen that the plain lane is not in force (the
// marker searches, which take their plain lane as a whole): the search in the line blocks,
// without a second look at the lane.
inline size_t vectorByteOffset(const char* data, size_t length, char byte) {
  return kernels::firstMatch<LineBytes, OneByte, 1, LongByteSearch>(data, length, {byte});
}

// The offset of the first `byte` among the `length` bytes at `data`, or `length`.
inline size_t byteOffset(const char* data, size_t length, char byte) {
  // In the plain lane the whole search is the long search's, which then goes byte by byte:
  // one call for both ways keeps the inline search small.
  if (plainVectorLane()) return longByteOffset(data, length, byte);
  return vectorByteOffset(data, length, byte);
}

// The offset of the first line feed among the `length` bytes at `data`, or `length`.
inline size_t lineFeedOffset(const char* data, size_t length) {
  return byteOffset(data, length, '\n');
}

// The offset of the last `byte` among the `length` bytes at `data`, or `length`: the end of
// the last whole line of a run, which lies near the run's end.
inline size_t lastByteOffset(const char* data, size_t length, char byte) {
  if (plainVectorLane()) return searchesInUse().lastByteOffset(data, length, byte);
  return kernels::lastMatch<LineBytes>(data, length, OneByte{byte});
}

// The offset of the first of the key bytes among the `length` bytes at `data`, or `length`:
// a run of code lines, taken in the lane's widest blocks from kInlineSearchBytes on. The
// search often starts on a line that holds a key near its start (a marker line, a node or
// branch line): one line block is looked at inline first, and the call made only past it.
template <char... Keys>
inline size_t vectorKeyOffset(const char* data, size_t length);
template <char... Keys>
inline size_t firstKeyOffset(const char* data, size_t length) {
  if (plainVectorLane()) return laneInUse<Keys...>().keyOffset(data, length);
  return vectorKeyOffset<Keys...>(data, length);
}

// firstKeyOffset for a caller that has already seen that the plain lane is not in force.
template <char... Keys>
inline size_t vectorKeyOffset(const char* data, size_t length) {
  constexpr size_t first = LineBytes::kBytes;
  if (length >= first + kInlineSearchBytes) {
    const uint64_t m = kernels::matches<LineBytes>(LineBytes::load(data), KeySet<Keys...>{});
    if (m != 0) return kernels::firstAt<LineBytes>(m);
    return first + laneInUse<Keys...>().keyOffset(data + first, length - first);
  }
  if (length >= kInlineSearchBytes) return laneInUse<Keys...>().keyOffset(data, length);
  return kernels::firstMatch<LineBytes>(data, length, KeySet<Keys...>{});
}

// The first key byte among the `length` bytes at `data` and the line it stands in: `key` as
// firstKeyOffset gives it; `feedBefore` the last line feed before it, or `key` for none, as
// lastByteOffset over the bytes before it gives it; `feedAfter` the first line feed after it,
// or `length` for none (and when no key stands there). The three searches of each line a run
// of code lines ends at, with one look at the lane.
struct KeyAndLine {
  size_t key, feedBefore, feedAfter;
};
template <char... Keys>
inline KeyAndLine firstKeyAndLine(const char* data, size_t length) {
  if (plainVectorLane()) {
    const LaneSearches& plain = searchesInUse();
    const size_t key = laneInUse<Keys...>().keyOffset(data, length);
    const size_t after =
        key == length ? length : key + plain.byteOffset(data + key, length - key, '\n');
    return {key, plain.lastByteOffset(data, key, '\n'), after};
  }
  const size_t key = vectorKeyOffset<Keys...>(data, length);
  const size_t after =
      key == length ? length : key + vectorByteOffset(data + key, length - key, '\n');
  return {key, kernels::lastMatch<LineBytes>(data, key, OneByte{'\n'}), after};
}

// Whether `line` holds any of the key bytes: a line, looked at inline.
template <char... Keys>
inline bool holdsAnyKey(std::string_view line) {
  if (plainVectorLane()) return laneInUse<Keys...>().keyOffset(line.data(), line.size()) !=
                                line.size();
  return kernels::firstMatch<LineBytes>(line.data(), line.size(), KeySet<Keys...>{}) !=
         line.size();
}

// Where the line feeds of `blocks` (at most kLineFeedWordBlocks) blocks of 64 bytes at `data`
// stand, one bit a byte, and which of them the byte `next` follows; the byte after the blocks
// is read too. For the capsule watch, which looks at whole lines a block at a time.
inline constexpr size_t kLineFeedWordBlocks = 64;
void lineFeedWords(const char* data, size_t blocks, char next, uint64_t* lineFeeds,
                   uint64_t* beforeNext);
