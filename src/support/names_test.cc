#include "support/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const char *what;
  std::string bytes;
  std::string shown;  // shown_name
  std::string json;   // json_name("name", bytes)
};

// Taiko (drum) in code page 932 and in UTF-8; katakana so, whose second
// byte is a backslash; half-width katakana a; bytes that are neither.
const NameCase NAME_CASES[] = {
    {"ascii", "kick.pcm", "kick.pcm", "\"name\": \"kick.pcm\""},
    {"utf-8", "\xe5\xa4\xaa\xe9\xbc\x93.pcm", "\xe5\xa4\xaa\xe9\xbc\x93.pcm",
     "\"name\": \"\xe5\xa4\xaa\xe9\xbc\x93.pcm\""},
    {"code page 932", "\x91\xbe\x8c\xdb.pcm", "\xe5\xa4\xaa\xe9\xbc\x93.pcm",
     "\"name\": \"\xe5\xa4\xaa\xe9\xbc\x93.pcm\", \"name_bytes\": "
     "\"91be8cdb2e70636d\""},
    {"second byte a backslash", "\x83\x5c", "\xe3\x82\xbd",
     "\"name\": \"\xe3\x82\xbd\", \"name_bytes\": \"835c\""},
    {"half-width katakana", "\xb1", "\xef\xbd\xb1",
     "\"name\": \"\xef\xbd\xb1\", \"name_bytes\": \"b1\""},
    {"neither", "\xff\xfe.pcm", "\\xff\\xfe.pcm",
     "\"name\": \"\\\\xff\\\\xfe.pcm\", \"name_bytes\": \"fffe2e70636d\""},
    // Mapped by one system's code page 932 and refused by another's.
    {"byte 0x80", "\x80", "\\x80",
     "\"name\": \"\\\\x80\", \"name_bytes\": \"80\""},
    {"lead byte at the end", "a\x91", "a\\x91",
     "\"name\": \"a\\\\x91\", \"name_bytes\": \"6191\""},
    {"unassigned double byte", "\x85\x40", "\\x85@",
     "\"name\": \"\\\\x85@\", \"name_bytes\": \"8540\""},
    // A terminal would act on these.
    {"control characters", "a\nb\x1b[2J\t", "a\\x0ab\\x1b[2J\\x09",
     "\"name\": \"a\\\\x0ab\\\\x1b[2J\\\\x09\""},
    {"C1 control",
     "\xc2\x9b"
     "1m",
     "\\xc2\\x9b1m", "\"name\": \"\\\\xc2\\\\x9b1m\""},
    {"quote and backslash", "a\"b\\c", "a\"b\\c", "\"name\": \"a\\\"b\\\\c\""},
    {"empty", "", "", "\"name\": \"\""},
};

class NameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameTest, ShownAndJson) {
  const NameCase &c = GetParam();
  EXPECT_EQ(shown_name(c.bytes), c.shown) << c.what;
  EXPECT_EQ(quoted_name(c.bytes), "'" + c.shown + "'") << c.what;
  EXPECT_EQ(json_name("name", c.bytes), c.json) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, testing::ValuesIn(NAME_CASES));

TEST(Utf8, RefusesWhatIsNotUtf8) {
  EXPECT_TRUE(is_utf8("\xf0\x9f\x8e\xb5"));
  EXPECT_FALSE(is_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(is_utf8("\xed\xa0\x80"));      // a surrogate
  EXPECT_FALSE(is_utf8("\xf4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(is_utf8("\xe5\xa4"));          // cut short
}

TEST(JsonString, AnyBytesGiveJson) {
  EXPECT_EQ(json_string("a\x01\x7f\xff"), "\"a\\u0001\\u007f\\u00ff\"");
  EXPECT_EQ(json_string("\r\n"), "\"\\r\\n\"");
}

}  // namespace
