// The user's language as the operating system knows it, and the local 8-bit encoding in which
// translated messages are shown.
#pragma once

#include <string>
#include <string_view>

// The locale name of the user's settings where the environment names none: on Windows the
// user locale ("fr-FR" gives "fr_FR"); elsewhere "C", the locale of an unset environment.
std::string userLocaleName();

// UTF-16 text in the local 8-bit encoding: on Windows the ANSI code page, with the system's
// replacement for what it cannot show; elsewhere UTF-8, where a lone surrogate becomes
// U+FFFD.
std::string toLocal8Bit(std::u16string_view text);
