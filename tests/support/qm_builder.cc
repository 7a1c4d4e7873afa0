// Catalogues made byte by byte for tests.
#include "tests/support/qm_builder.h"

#include <algorithm>
#include <utility>

// Builds a catalogue from the inside out: numbers become big-endian bytes, blocks put a tag and a
// length before their content, and messages are joined into one block. qmCatalogueBytes records
// where each message starts, sorts those entries by hash, and puts the table ahead of the
// messages.
std::string qmBigEndian32(uint32_t value) {
  return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                     static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string qmBlock(unsigned char tag, std::string_view bytes) {
  return std::string(1, static_cast<char>(tag)) +
         qmBigEndian32(static_cast<uint32_t>(bytes.size())) + std::string(bytes);
}

std::string qmMagic() {
  return std::string("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd", 16);
}

std::string qmMessageBytes(const QmMessage& message) {
  std::string bytes;
  if (message.nullTranslation) {
    // A null translation is a length of 0xffffffff with no bytes after it, unlike an empty one,
    // whose length is 0.
    bytes += '\x03' + qmBigEndian32(0xffffffff);
  } else {
    std::string utf16;
    // The high byte goes first, so 'A' becomes 00 41, and the block length counts bytes, two for
    // each code unit.
    for (char16_t c : message.translation) {
      utf16.push_back(static_cast<char>(c >> 8));
      utf16.push_back(static_cast<char>(c & 0xff));
    }
    bytes += qmBlock(3, utf16);
  }
  if (message.hasComment) bytes += qmBlock(8, message.comment);
  if (message.hasSource) bytes += qmBlock(6, message.source);
  if (message.hasContext) bytes += qmBlock(7, message.context);
  return bytes + message.extraFields + '\x01';
}

std::string qmCatalogueBytes(const std::vector<QmMessage>& messages,
                             const std::string& language, const std::string& extraBlocks) {
  std::string block;
  std::vector<std::pair<uint32_t, uint32_t>> table;
  for (const QmMessage& message : messages) {
    // The offset is taken before the message is appended: if the first message has 20 bytes, the
    // entries hold 0 and 20.
    table.emplace_back(qmKeyHash(message.source, message.comment),
                       static_cast<uint32_t>(block.size()));
    block += qmMessageBytes(message);
  }
  // Messages with equal hashes keep their given order.
  std::stable_sort(table.begin(), table.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string hashes;
  for (const auto& [hash, offset] : table) hashes += qmBigEndian32(hash) + qmBigEndian32(offset);
  return qmMagic() + qmBlock(0xa7, language) + qmBlock(0x42, hashes) + qmBlock(0x69, block) +
         extraBlocks;
}
