// The file calls that are the same on every platform: standard C streams, checked.
#pragma once

#include <cstdio>

inline long stdioRead(FILE* file, void* buffer, size_t size) {
  size_t n = std::fread(buffer, 1, size, file);
  if (n == 0 && std::ferror(file)) return -1;
  return static_cast<long>(n);
}

inline bool stdioWrite(FILE* file, const void* data, size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

inline bool stdioFlush(FILE* file) { return std::fflush(file) == 0; }

inline bool stdioClose(FILE* file) { return std::fclose(file) == 0; }

inline bool stdioRemove(const char* path) { return std::remove(path) == 0; }
