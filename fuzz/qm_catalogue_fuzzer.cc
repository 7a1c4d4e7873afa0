// Fuzz target: each input is the whole of a catalogue file (.qm). The reader either refuses
// it or takes it, and every message of the tool's catalogue is then looked up in it, with its
// comment and without, and its translation put into the local 8-bit encoding. Any read out
// of bounds, overflow or runaway is a finding; so is a taken catalogue whose message block
// or hash table lies outside the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "output/message_catalogue.h"
#include "driver/qm_catalogue.h"
#include "platform/user_locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QmCatalogue catalogue;
  if (!parseQmCatalogue(std::string(reinterpret_cast<const char*>(data), size), catalogue))
    return 0;
  if (catalogue.bytes.size() != size || catalogue.messages > size ||
      catalogue.messagesSize > size - catalogue.messages ||
      catalogue.hashTable > size || catalogue.hashCount > (size - catalogue.hashTable) / 8)
    std::abort();
  for (int i = 0; i < kMessageCatalogueSize; ++i) {
    const CatalogueEntry& entry = kMessageCatalogue[i];
    for (const char* comment : {entry.comment, "another comment"}) {
      std::u16string translation;
      if (findQmTranslation(catalogue, entry.context, entry.source,
                            comment != nullptr ? comment : "", translation))
        (void)toLocal8Bit(translation);
    }
  }
  return 0;
}
