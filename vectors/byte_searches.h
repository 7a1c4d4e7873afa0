// The byte searches that every line read, every marker search and the capsule watch pass
// through, in the width of step that vector_width.h chose. Each search is written once, in
// kernels.inc; here each is given its lane. A search within a line, mostly a few dozen bytes,
// is made inline in 16-byte blocks, one a step; only its part past 64 bytes goes to a call
// that takes the widest blocks, two a step. The key search over a run of lines takes 32-byte
// blocks from 64 bytes on where they are in force, 16-byte ones inline otherwise. Under
// VectorWidth::Scalar every search goes byte by byte (the marker searches: by find).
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

// The kernels for code compiled for the build's own instruction set.
namespace kernels {
#define TARVEXCOV_KERNEL TARVEXCOV_ALWAYS_INLINE
#include "vectors/kernels.inc"
#undef TARVEXCOV_KERNEL
}  // namespace kernels

#if TARVEXCOV_AVX2
// The same kernels compiled for AVX2, for the 32-byte blocks.
namespace avx2Kernels {
#define TARVEXCOV_KERNEL TARVEXCOV_AVX2_CODE TARVEXCOV_ALWAYS_INLINE
#include "vectors/kernels.inc"
#undef TARVEXCOV_KERNEL
}  // namespace avx2Kernels

template <char... Keys>
TARVEXCOV_AVX2_CODE size_t avx2KeyOffset(const char* data, size_t length) {
  TARVEXCOV_ASSUME(length >= 64);  // firstKeyOffset takes the call only then
  return avx2Kernels::firstMatch<Avx2Bytes, KeySet<Keys...>, 2>(data, length, {});
}
#endif

// The plain lane, out of the callers' way: byte by byte.
template <class Keys>
TARVEXCOV_NEVER_INLINE size_t scalarFirstMatch(const char* data, size_t length, Keys keys) {
  return kernels::firstMatch<ScalarBytes>(data, length, keys);
}
size_t scalarLastByteOffset(const char* data, size_t length, char byte);

// Stretches up to this long are looked at inline.
inline constexpr size_t kInlineSearchBytes = 64;

// byteOffset past its first kInlineSearchBytes, in the widest blocks in force; under
// VectorWidth::Scalar the whole search, byte by byte.
size_t longByteOffset(const char* data, size_t length, char byte);

// Hands the search to longByteOffset after the inline bytes.
struct LongByteSearch {
  static constexpr size_t kLimit = kInlineSearchBytes;
  size_t operator()(const char* data, size_t length, OneByte key) const {
    return longByteOffset(data, length, key.byte);
  }
};

// byteOffset for a caller that has already seen that the width in force is not
// VectorWidth::Scalar (the marker searches, which take their plain lane as a whole): the
// search in 16-byte blocks, without a second look at the width.
inline size_t vectorByteOffset(const char* data, size_t length, char byte) {
#if TARVEXCOV_SSE2
  return kernels::firstMatch<Sse2Bytes, OneByte, 1, LongByteSearch>(data, length, {byte});
#else
  return scalarFirstMatch(data, length, OneByte{byte});
#endif
}

// The offset of the first `byte` among the `length` bytes at `data`, or `length`.
inline size_t byteOffset(const char* data, size_t length, char byte) {
#if TARVEXCOV_SSE2
  // Under VectorWidth::Scalar the whole search is the long search's, which then goes byte by
  // byte: one call for both ways keeps the inline search small.
  if (vectorWidthInUse == VectorWidth::Scalar) return longByteOffset(data, length, byte);
#endif
  return vectorByteOffset(data, length, byte);
}

// The offset of the first line feed among the `length` bytes at `data`, or `length`.
inline size_t lineFeedOffset(const char* data, size_t length) {
  return byteOffset(data, length, '\n');
}

// The offset of the last `byte` among the `length` bytes at `data`, or `length`: the end of
// the last whole line of a run, which lies near the run's end.
inline size_t lastByteOffset(const char* data, size_t length, char byte) {
#if TARVEXCOV_SSE2
  if (vectorWidthInUse != VectorWidth::Scalar)
    return kernels::lastMatch<Sse2Bytes>(data, length, OneByte{byte});
#endif
  return scalarLastByteOffset(data, length, byte);
}

// The offset of the first of the key bytes among the `length` bytes at `data`, or `length`:
// a run of code lines, taken in the widest blocks from kInlineSearchBytes on.
template <char... Keys>
inline size_t firstKeyOffset(const char* data, size_t length) {
#if TARVEXCOV_AVX2
  if (vectorWidthInUse == VectorWidth::Avx2 && length >= kInlineSearchBytes)
    return avx2KeyOffset<Keys...>(data, length);
#endif
#if TARVEXCOV_SSE2
  if (vectorWidthInUse != VectorWidth::Scalar)
    return kernels::firstMatch<Sse2Bytes>(data, length, KeySet<Keys...>{});
#endif
  return scalarFirstMatch(data, length, KeySet<Keys...>{});
}

// Whether `line` holds any of the key bytes: a line, looked at inline.
template <char... Keys>
inline bool holdsAnyKey(std::string_view line) {
#if TARVEXCOV_SSE2
  if (vectorWidthInUse != VectorWidth::Scalar)
    return kernels::firstMatch<Sse2Bytes>(line.data(), line.size(), KeySet<Keys...>{}) !=
           line.size();
#endif
  return scalarFirstMatch(line.data(), line.size(), KeySet<Keys...>{}) != line.size();
}

// Where the line feeds of `blocks` (at most kLineFeedWordBlocks) blocks of 64 bytes at `data`
// stand, one bit a byte, and which of them the byte `next` follows; the byte after the blocks
// is read too. For the capsule watch, which looks at whole lines a block at a time.
inline constexpr size_t kLineFeedWordBlocks = 64;
void lineFeedWords(const char* data, size_t blocks, char next, uint64_t* lineFeeds,
                   uint64_t* beforeNext);
