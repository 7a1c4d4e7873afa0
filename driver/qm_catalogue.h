// Compiled message catalogues, as Qt's lrelease writes them (.qm files), read without Qt:
// the checks that tell a whole catalogue from a damaged one, and the lookup of a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A catalogue that passed every check: its bytes and where its two blocks lie in them.
struct QmCatalogue {
  std::string bytes;
  size_t hashTable = 0;    // offset of the hash table: entries of a 32-bit hash and an offset
  size_t hashCount = 0;    // number of entries
  size_t messages = 0;     // offset of the message block
  size_t messagesSize = 0;
};

// The hash by which a catalogue's table finds a message: the ELF hash of its source text
// followed by its comment, with 0 taken as 1.
uint32_t qmKeyHash(std::string_view source, std::string_view comment);

// Reads `bytes` as a catalogue. False, with `catalogue` left empty, unless it is whole as
// lrelease writes it: the magic number, blocks that end within the file, at most one hash
// table and one message block, the message block made of whole messages end to end, and the
// hash table in order, each entry naming the start of a message no other entry names.
bool parseQmCatalogue(std::string bytes, QmCatalogue& catalogue);

// The translation of the message with these keys, in UTF-16 code units, found as Qt's
// translator finds it: by the hash of source text and comment, then by the source text
// without comment. False where no message gives one.
bool findQmTranslation(const QmCatalogue& catalogue, std::string_view context,
                       std::string_view source, std::string_view comment,
                       std::u16string& translation);
