// Version reading and the table from generator versions to marker dialects.
#include "driver/version_check.h"

#include <cstring>
#include <string_view>

#include "rewriter/fdc_records.h"

namespace {
// Reads one "%d" at `pos`: white space, a sign and digits. Advances `pos` past it.
bool readNumber(std::string_view text, size_t& pos, int32_t& value) {
  size_t start = pos;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
    ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
    pos = start;
    return false;
  }
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  return readDecimal(text.substr(start, pos - start), value);
}
}  // namespace

VersionVerdict checkVersion(const char* text, MarkerDialect& dialect) {
  std::string_view version(text, std::strlen(text));
  int32_t numbers[4] = {};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= version.size() || version[pos] != '.') return VersionVerdict::Malformed;
      ++pos;
    }
    if (!readNumber(version, pos, numbers[i])) return VersionVerdict::Malformed;
  }
  const int32_t major = numbers[0], minor = numbers[1], build = numbers[2];
  if (major < 6) return VersionVerdict::MajorTooOld;
  if (major == 6 && minor == 4) {
    dialect = build < 156   ? MarkerDialect::LegacyChains
              : build < 345 ? MarkerDialect::CommentedChains
                            : MarkerDialect::ElementMarkers;
    return VersionVerdict::Accepted;
  }
  if (major == 6 && minor == 5 && build < 104) return VersionVerdict::BuildTooOld;
  dialect = MarkerDialect::ElementMarkers;
  return VersionVerdict::Accepted;
}
