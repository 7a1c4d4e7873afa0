// The quick test that comes before a handler's marker searches: whether a line holds any of
// the few key bytes its markers are searched by. Most code lines hold none, and then one
// pass over the line stands for all the searches; a run of such lines is found in one pass.
#pragma once

#include <cstddef>
#include <string_view>

#include "vectors/byte_searches.h"
#include "vectors/compiler.h"

// The key bytes of a handler's markers (none of them NUL), for its test of one line and of a
// run of lines.
template <char... Keys>
struct KeyBytes {
  TARVEXCOV_ALWAYS_INLINE static bool in(std::string_view line) {
    return holdsAnyKey<Keys...>(line);
  }
  TARVEXCOV_ALWAYS_INLINE static size_t offset(const char* data, size_t length) {
    return firstKeyOffset<Keys...>(data, length);
  }
  TARVEXCOV_ALWAYS_INLINE static KeyAndLine keyAndLine(const char* data, size_t length) {
    return firstKeyAndLine<Keys...>(data, length);
  }
};
