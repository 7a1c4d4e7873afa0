// Escaping raw bytes into JSON strings.
#include "output/json_text.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
size_t utf8Length(std::string_view bytes) {
  // Bytes are compared as unsigned, since a plain char may be signed and 0xC3 would then be
  // negative. Both callers pass a non-empty rest, which at(0) needs.
  const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte (0x80 to 0xBF), 0xC0 and 0xC1, which could only start overlong
    // forms, and anything above 0xF4.
    return 0;
  }
  // The size is tested first, so that at(1) and the loop stay inside the view: E2 82 at the end
  // needs three bytes, has two, and gives 0.
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return length;
}

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

bool isUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = utf8Length(bytes.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void appendJsonString(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0xF]);
    } else {
      const size_t length = utf8Length(bytes.substr(i));
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
        // Only one byte is skipped, so that a valid character right after a bad byte is still
        // found; a cut-off E2 82 thus gives two U+FFFD.
        ++i;
        continue;
      }
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
  out.push_back('"');
}

std::string hexBytes(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    // Without the unsigned copy, a negative char would index before the digits.
    hex.push_back(kHexDigits[c >> 4]);
    hex.push_back(kHexDigits[c & 0xF]);
  }
  return hex;
}
