// The user's language and the local 8-bit encoding on POSIX systems, where the environment
// alone names the locale and the local 8-bit encoding of messages is UTF-8.
#include "platform/user_locale.h"

std::string userLocaleName() { return "C"; }

std::string toLocal8Bit(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
        text[i + 1] <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
    } else if (c >= 0xd800 && c <= 0xdfff) {
      c = 0xfffd;
    }
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xc0 | c >> 6));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<char>(0xe0 | c >> 12));
      bytes.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      bytes.push_back(static_cast<char>(0xf0 | c >> 18));
      bytes.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return bytes;
}
