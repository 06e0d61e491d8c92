// The one UTF-8 decoder: every well-formed length, and the malformed inputs that the terminal
// and the window's text input must turn into '?' rather than into a wrong character.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/hardware/cp866.h"

namespace {

struct DecodeCase {
  const char* bytes;
  char32_t code;
  int length;  // 0: malformed
};

TEST(Utf8Decode, WellFormedAndMalformedSequences)
{
  const DecodeCase cases[] = {
      {"A", U'A', 1},
      {"\xD0\x96", U'Ж', 2},
      {"\xE2\x94\x80", U'─', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC1\x81", U'A', 2},  // overlong: decoded, left to the caller to refuse
      {"\x96", 0, 0},         // a continuation byte alone
      {"\xD0"
       "A",
       0, 0},                          // a lead followed by no continuation
      {"\xE2\x94", 0, 0},              // cut short
      {"\xF8\x88\x80\x80\x80", 0, 0},  // no such lead
  };
  for (const DecodeCase& c : cases) {
    const Utf8Char decoded = utf8_decode(c.bytes, std::strlen(c.bytes));
    EXPECT_EQ(decoded.length, c.length) << c.bytes;
    if (c.length) {
      EXPECT_EQ(static_cast<uint32_t>(decoded.code), static_cast<uint32_t>(c.code)) << c.bytes;
    }
  }
}

// The literals of the program go through the same decoder at compile time.
static_assert(cp866("Жа")[0] == '\x86' && cp866("Жа")[1] == '\xA0');

}  // namespace
