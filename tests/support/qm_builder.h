// Test support: compiled catalogues (.qm) made byte by byte, well-formed or damaged at will,
// laid out as lrelease lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/qm_catalogue.h"

// One message. A key field that is not `present` is left out of the message; `translation`
// is UTF-16 text, or absent (the null length) when `nullTranslation` is set.
struct QmMessage {
  QmMessage(std::string context, std::string source, std::string comment,
            std::u16string translation)
      : context(std::move(context)),
        source(std::move(source)),
        comment(std::move(comment)),
        translation(std::move(translation)) {}
  std::string context;
  std::string source;
  std::string comment;
  std::u16string translation;
  bool hasContext = true;
  bool hasSource = true;
  bool hasComment = true;
  bool nullTranslation = false;
  std::string extraFields;  // raw field bytes put before the end tag
};

// The bytes of one message.
std::string qmMessageBytes(const QmMessage& message);

// A block: its tag, its 32-bit big-endian length and its bytes.
std::string qmBlock(unsigned char tag, std::string_view bytes);

std::string qmBigEndian32(uint32_t value);

// The magic number that opens every catalogue.
std::string qmMagic();

// A whole catalogue of these messages, each filed under the hash of its source text and
// comment, the table sorted by hash; `language` and `extraBlocks` go before and after.
std::string qmCatalogueBytes(const std::vector<QmMessage>& messages,
                             const std::string& language = "fr_FR",
                             const std::string& extraBlocks = "");
