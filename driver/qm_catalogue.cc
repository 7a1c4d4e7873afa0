// The .qm reader. A catalogue is a 16-byte magic number and a run of blocks, each a tag byte,
// a 32-bit big-endian length and that many bytes. Two blocks matter for a lookup: the hash
// table, sorted entries of a hash of source text and comment and the offset of a message
// in the message block; and the message block, messages one after the other, each a run of
// fields (a tag byte, then for most tags a 32-bit length and the bytes) closed by an end tag.
// Every other block (language, plural rules, the context table, which only speeds up the
// rejection of unknown contexts) is passed over. Every offset and length is checked before
// it is used, and a catalogue is taken whole or not at all.
#include "driver/qm_catalogue.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr unsigned char kMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                      0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
constexpr unsigned char kHashTableBlock = 0x42;
constexpr unsigned char kMessageBlock = 0x69;

// Message fields. A translation of length kNullLength is no translation at all; the obsolete
// hash field is four bytes without a length.
constexpr unsigned char kEnd = 1;
constexpr unsigned char kTranslation = 3;
constexpr unsigned char kObsoleteHash = 5;
constexpr unsigned char kSourceText = 6;
constexpr unsigned char kContext = 7;
constexpr unsigned char kComment = 8;
constexpr uint32_t kNullLength = 0xffffffff;

constexpr size_t kHashEntrySize = 8;

uint32_t read32(std::string_view bytes, size_t at) {
  return uint32_t{static_cast<unsigned char>(bytes[at])} << 24 |
         uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
         uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
         uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

// One field of a message; `isNull` only for a translation that is absent.
struct Field {
  unsigned char tag;
  std::string_view data;
  bool isNull;
};

// Reads the field at `at` of `block` and moves `at` past it. False when the field is cut off
// by the end of the block, has an odd UTF-16 length or a tag no catalogue uses.
bool readField(std::string_view block, size_t& at, Field& field) {
  if (at >= block.size()) return false;
  field = Field{static_cast<unsigned char>(block[at++]), {}, false};
  if (field.tag == kEnd) return true;
  if (field.tag == kObsoleteHash) {
    if (block.size() - at < 4) return false;
    at += 4;
    return true;
  }
  if (field.tag != kTranslation && field.tag != kSourceText && field.tag != kContext &&
      field.tag != kComment)
    return false;
  if (block.size() - at < 4) return false;
  const uint32_t length = read32(block, at);
  at += 4;
  if (field.tag == kTranslation && length == kNullLength) {
    field.isNull = true;
    return true;
  }
  if (length > block.size() - at) return false;
  if (field.tag == kTranslation && length % 2 != 0) return false;
  field.data = block.substr(at, length);
  at += length;
  return true;
}

// True when `block` is whole messages from its first byte to its last; `starts` then marks
// the offset at which each begins.
bool readMessages(std::string_view block, std::vector<bool>& starts) {
  starts.assign(block.size(), false);
  size_t at = 0;
  while (at < block.size()) {
    starts[at] = true;
    Field field;
    do {
      if (!readField(block, at, field)) return false;
    } while (field.tag != kEnd);
  }
  return true;
}

std::u16string fromUtf16BigEndian(std::string_view data) {
  std::u16string text(data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) << 8 |
                                    static_cast<unsigned char>(data[2 * i + 1]));
  return text;
}

// The translation of the message at `offset` when each of its key fields equals the key
// given (a message without a context field fits every context, and so on), as Qt's
// translator takes it: the first translation field, unless it is absent.
bool translationIfMatching(std::string_view block, size_t offset, std::string_view context,
                           std::string_view source, std::string_view comment,
                           std::string_view& translation) {
  bool seenTranslation = false;
  bool found = false;
  size_t at = offset;
  Field field;
  while (readField(block, at, field) && field.tag != kEnd) {
    switch (field.tag) {
      case kTranslation:
        if (!seenTranslation) {
          seenTranslation = true;
          found = !field.isNull;
          translation = field.data;
        }
        break;
      case kSourceText:
        if (field.data != source) return false;
        break;
      case kContext:
        if (field.data != context) return false;
        break;
      case kComment:
        if (field.data != comment) return false;
        break;
      default: break;
    }
  }
  return found;
}

// The lookup for one comment: the entries of the key's hash, in table order, up to the first
// message that matches and has a translation.
bool findWithComment(const QmCatalogue& catalogue, std::string_view context,
                     std::string_view source, std::string_view comment,
                     std::u16string& translation) {
  const std::string_view all(catalogue.bytes);
  const std::string_view block = all.substr(catalogue.messages, catalogue.messagesSize);
  auto entry = [&](size_t i) { return catalogue.hashTable + i * kHashEntrySize; };
  const uint32_t hash = qmKeyHash(source, comment);
  size_t low = 0, high = catalogue.hashCount;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (read32(all, entry(middle)) < hash)
      low = middle + 1;
    else
      high = middle;
  }
  for (size_t i = low; i < catalogue.hashCount && read32(all, entry(i)) == hash; ++i) {
    std::string_view text;
    if (translationIfMatching(block, read32(all, entry(i) + 4), context, source, comment,
                              text)) {
      translation = fromUtf16BigEndian(text);
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t qmKeyHash(std::string_view source, std::string_view comment) {
  uint32_t h = 0;
  for (std::string_view part : {source, comment}) {
    for (char c : part) {
      h = (h << 4) + static_cast<unsigned char>(c);
      const uint32_t high = h & 0xf0000000;
      if (high != 0) h ^= high >> 24;
      h &= ~high;
    }
  }
  return h == 0 ? 1 : h;
}

bool parseQmCatalogue(std::string bytes, QmCatalogue& catalogue) {
  catalogue = QmCatalogue();
  const std::string_view all(bytes);
  if (all.size() < sizeof(kMagic) ||
      all.substr(0, sizeof(kMagic)) !=
          std::string_view(reinterpret_cast<const char*>(kMagic), sizeof(kMagic)))
    return false;
  QmCatalogue found;
  bool haveHashTable = false;
  bool haveMessages = false;
  size_t hashTableSize = 0;
  size_t at = sizeof(kMagic);
  while (at < all.size()) {
    if (all.size() - at < 5) return false;
    const unsigned char tag = static_cast<unsigned char>(all[at]);
    const uint32_t length = read32(all, at + 1);
    at += 5;
    if (length > all.size() - at) return false;
    if (tag == kHashTableBlock) {
      if (haveHashTable) return false;
      haveHashTable = true;
      found.hashTable = at;
      hashTableSize = length;
    } else if (tag == kMessageBlock) {
      if (haveMessages) return false;
      haveMessages = true;
      found.messages = at;
      found.messagesSize = length;
    }
    at += length;
  }
  if (hashTableSize % kHashEntrySize != 0) return false;
  found.hashCount = hashTableSize / kHashEntrySize;

  const std::string_view block = all.substr(found.messages, found.messagesSize);
  std::vector<bool> starts;
  if (!readMessages(block, starts)) return false;
  uint32_t previous = 0;
  for (size_t i = 0; i < found.hashCount; ++i) {
    const size_t entry = found.hashTable + i * kHashEntrySize;
    const uint32_t hash = read32(all, entry);
    const uint32_t offset = read32(all, entry + 4);
    // Lookups search the table by halves: it must be in order. Each entry names the start
    // of a message, and no message has two entries, so that a lookup reads each message at
    // most once.
    if (hash < previous || offset >= block.size() || !starts[offset]) return false;
    starts[offset] = false;
    previous = hash;
  }
  found.bytes = std::move(bytes);
  catalogue = std::move(found);
  return true;
}

bool findQmTranslation(const QmCatalogue& catalogue, std::string_view context,
                       std::string_view source, std::string_view comment,
                       std::u16string& translation) {
  // A comment is left out of the catalogue where it tells no two messages apart: such a
  // message is found by its source text alone.
  return findWithComment(catalogue, context, source, comment, translation) ||
         (!comment.empty() && findWithComment(catalogue, context, source, {}, translation));
}
