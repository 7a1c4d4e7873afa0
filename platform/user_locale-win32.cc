// The user's language and the local 8-bit encoding on Windows: the user locale, and the ANSI
// code page, into which Qt converts text for the local 8-bit encoding there.
#include "platform/windows_api.h"

#include "platform/user_locale.h"

#include <string>

std::string userLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0) return "C";
  // Locale names are ASCII: "fr-FR", "sr-Latn-RS".
  std::string narrow;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    if (*c >= 0x80) return "C";
    narrow.push_back(*c == L'-' ? '_' : static_cast<char>(*c));
  }
  return narrow.empty() ? "C" : narrow;
}

std::string toLocal8Bit(std::u16string_view text) {
  if (text.empty() || text.size() > 0x7fffffff / 4) return std::string();
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is Windows' wide text");
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide, length, &bytes[0], size, nullptr, nullptr) != size)
    return std::string();
  return bytes;
}
