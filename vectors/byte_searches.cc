// The searches that take a call of their own: the lane's row, looked up once per call.
#include "vectors/byte_searches.h"

size_t longByteOffset(const char* data, size_t length, char byte) {
  return searchesInUse().byteOffset(data, length, byte);
}

void lineFeedWords(const char* data, size_t blocks, char next, uint64_t* lineFeeds,
                   uint64_t* beforeNext) {
  searchesInUse().lineFeedWords(data, blocks, next, lineFeeds, beforeNext);
}
