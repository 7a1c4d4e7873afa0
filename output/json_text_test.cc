// JSON strings from raw bytes: what passes as it is, what is escaped, what is replaced.
#include "output/json_text.h"

#include <gtest/gtest.h>

TEST(JsonText, RawBytesGiveValidJsonStrings) {
  struct Case {
    std::string bytes;
    const char* json;
    bool utf8;
  };
  const Case cases[] = {
      {"Door.fdc", "\"Door.fdc\"", true},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", true},
      {std::string("\x01\t\n\r\x1f\x7f", 6), "\"\\u0001\\t\\n\\r\\u001f\\u007f\"", true},
      {std::string("nul\0x", 5), "\"nul\\u0000x\"", true},
      // Well-formed UTF-8 as it is: two, three and four bytes.
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", true},
      // A Latin-1 name, a lone continuation byte, a sequence cut short at the end.
      {"\xe9t\xe9", "\"\xef\xbf\xbdt\xef\xbf\xbd\"", false},
      {"a\x80z", "\"a\xef\xbf\xbdz\"", false},
      {"a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\"", false},
      // Overlong forms, a surrogate, above U+10FFFF: never passed on.
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},
      {"\xe0\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonString(out, c.bytes);
    EXPECT_EQ(out, c.json) << c.json;
    EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.json;
  }
  EXPECT_EQ(hexBytes("R\xff\x01"), "52ff01");
}
