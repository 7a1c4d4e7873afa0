// JSON text from raw bytes: names and messages are bytes, and a summary for machines must
// still be valid JSON (RFC 8259, UTF-8) whatever they hold.
#pragma once

#include <string>
#include <string_view>

// True when `bytes` is well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF).
bool isUtf8(std::string_view bytes);

// Appends `bytes` to `out` as a JSON string, quotes included: well-formed UTF-8 sequences as
// they are; '"', '\' and the control characters (below 0x20, and 0x7F) escaped; each byte
// that is not part of a well-formed sequence as U+FFFD, the replacement character.
void appendJsonString(std::string& out, std::string_view bytes);

// The bytes as lowercase hexadecimal, two digits a byte: a name's exact bytes where its JSON
// string had to replace some.
std::string hexBytes(std::string_view bytes);
