// Version reading and the table from generator versions to marker dialects.
#include "driver/version_check.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "rewriter/decimal_text.h"

// Reads the four numbers left to right with one cursor, `pos`, then compares major, minor and
// build with fixed bounds; the fourth number must be there but decides nothing. `dialect` is
// written only for an accepted version, so any other verdict leaves the caller's value as it was.
VersionVerdict checkVersion(const char* text, MarkerDialect& dialect) {
  std::string_view version(text, std::strlen(text));
  int32_t numbers[4] = {};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= version.size() || version[pos] != '.') return VersionVerdict::Malformed;
      ++pos;
    }
    // "%d": white space and a sign may stand before each number's digits.
    const std::optional<DecimalText> number = scanDecimal(version.substr(pos));
    if (!number) return VersionVerdict::Malformed;
    numbers[i] = clampedValue(*number);
    pos += number->end;
  }
  const int32_t major = numbers[0], minor = numbers[1], build = numbers[2];
  if (major < 6) return VersionVerdict::MajorTooOld;
  if (major == 6 && minor == 4) {
    dialect = build < 156   ? MarkerDialect::LegacyChains
              : build < 345 ? MarkerDialect::CommentedChains
                            : MarkerDialect::ElementMarkers;
    return VersionVerdict::Accepted;
  }
  // Within major 6 only minor 5 has a lowest build; 6.3, 6.6 and 6.-1 fall through to
  // ElementMarkers whatever their build.
  if (major == 6 && minor == 5 && build < 104) return VersionVerdict::BuildTooOld;
  dialect = MarkerDialect::ElementMarkers;
  return VersionVerdict::Accepted;
}
