// The apostrophe-ended tags of a marker line, found one by one or in one pass.
#include "recognizer/quoted_tags.h"

#include <cstdint>

#include "rewriter/markers.h"
#include "vectors/byte_copy.h"
#include "vectors/byte_searches.h"
#include "vectors/compiler.h"

namespace {

constexpr const Marker* kQuotedMarkers[kQuotedTagCount] = {
    &ClassifierKeyed, &TransitionMarkerKeyed, &ChoicePointMarkerKeyed, &TransitionKeyed,
    &ChoicePointKeyed, &GuardKeyed,           &ExitKeyed,              &EnterKeyed,
    &StateKeyed,       &OperationKeyed};

constexpr bool endsInBlankApostrophe() {
  for (size_t t = 0; t < kQuotedTagCount; ++t) {
    const std::string_view text = kQuotedTagTexts[t];
    if (text.size() < 3 || text.substr(text.size() - 2) != " '" ||
        text != kQuotedMarkers[t]->text || kQuotedMarkers[t]->key() != '\'')
      return false;
  }
  return true;
}
static_assert(endsInBlankApostrophe(), "each tag ends in a blank and its key, the apostrophe");
static_assert(kQuotedTagCount <= 16, "the tags of one byte fit a 16-bit set");

// For each byte, the tags whose byte before the closing " '" it is.
struct TagsByByte {
  uint16_t tags[256] = {};
  constexpr TagsByByte() {
    for (int t = 0; t < kQuotedTagCount; ++t) {
      const std::string_view text = kQuotedTagTexts[t];
      tags[static_cast<unsigned char>(text[text.size() - 3])] |= uint16_t(1u << t);
    }
  }
};
constexpr TagsByByte kTagsByByte;

}  // namespace

QuotedTagPlaces searchQuotedTags(std::string_view line) {
  QuotedTagPlaces places;
  for (int t = 0; t < kQuotedTagCount; ++t) places.at[t] = findMarker(line, *kQuotedMarkers[t]);
  return places;
}

QuotedTagPlaces scanQuotedTags(std::string_view line) {
  QuotedTagPlaces places;
  for (size_t& at : places.at) at = std::string_view::npos;
  const char* data = line.data();
  const size_t size = line.size();
  unsigned missing = (1u << kQuotedTagCount) - 1;
  // An apostrophe at 0 or 1 ends no tag; each place is the first, as the apostrophes come in
  // order and each tag ends at one.
  for (size_t from = 2; from < size && missing != 0;) {
    const size_t quote = from + byteOffset(data + from, size - from, '\'');
    if (quote == size) break;
    from = quote + 1;
    if (data[quote - 1] != ' ') continue;
    for (unsigned tags = kTagsByByte.tags[static_cast<unsigned char>(data[quote - 2])] & missing;
         tags != 0; tags &= tags - 1) {
      const unsigned t = lowestBit(tags);
      const std::string_view text = kQuotedTagTexts[t];
      if (quote + 1 < text.size()) continue;
      const size_t start = quote + 1 - text.size();
      // Its last three bytes are known to match.
      if (!sameBytes(data + start, text.data(), text.size() - 3)) continue;
      places.at[t] = start;
      missing &= ~(1u << t);
    }
  }
  return places;
}
