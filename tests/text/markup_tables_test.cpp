// The character classes and the letter tables of the mark-up engine, and the lookups that turn a
// caret or escape letter into a colour or a glyph.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/font.h"

namespace {

// The members of each class as listed for the mark-up engine; every other code is class 0.
struct ClassMembers {
  uint8_t cls;
  std::string members;
};
const std::string cyrillic_caret_letters =
    "\x83\x85\x88\x89\x8A\x8D\x8E\x93\x95\x9A\x9B\x9C\x9D"
    "\xA3\xA5\xA8\xA9\xAA\xAD\xAE\xE3\xE5\xEA\xEB\xEC\xED";
const ClassMembers classes[] = {
    {1, "@EIKLMQWXYZeiklmqwxyz"},
    {2, "CGHJOSUcghjosu"},
    {4, "#"},
    {5, "V"},
    {6, "0123456789"},
    {7, "-_~"},
    {8, "^"},
    {9, ".:"},
    {10, "<=>"},
    {11, "\t"},
    {12, "\n"},
    {14, "ABDFNPRTabdfnprtv"},
    {15, "!/"},
    {16, cyrillic_caret_letters},
};

const std::string& members_of(uint8_t cls)
{
  for (const ClassMembers& c : classes)
    if (c.cls == cls)
      return c.members;
  static const std::string none;
  return none;
}

TEST(CharClass, EveryCodeHasTheClassOfItsList)
{
  for (int code = 0; code < 256; ++code) {
    uint8_t expected = 0;
    for (const ClassMembers& c : classes)
      if (c.members.find(static_cast<char>(code)) != std::string::npos)
        expected = c.cls;
    EXPECT_EQ(class_of(static_cast<uint8_t>(code)), expected) << "code " << code;
    EXPECT_EQ(char_class[code], expected) << "code " << code;
  }
  // Space, carriage return and the remaining Cyrillic letters are plain characters.
  for (int code : {32, 13, 0x80, 0xAF, 0xE0, 0xFF})
    EXPECT_EQ(class_of(static_cast<uint8_t>(code)), 0) << "code " << code;
}

TEST(LetterTables, ColourLettersGiveTheirColourNumbers)
{
  EXPECT_EQ(std::string(colour_letters, 18), "nbvtrpfaNBVTRPFAdD");
  const std::string colours = "nbvtrpfaNBVTRPFA";
  for (int16_t n = 0; n < 16; ++n)
    EXPECT_EQ(colour_letter_position(static_cast<uint8_t>(colours[n])), n) << colours[n];
  EXPECT_EQ(colour_letter_position('d'), 16);
  EXPECT_EQ(colour_letter_position('D'), 17);
  for (char c : members_of(14)) {
    const int16_t p = colour_letter_position(static_cast<uint8_t>(c));
    ASSERT_GE(p, 0) << c;
    ASSERT_LT(p, 18) << c;
    EXPECT_EQ(colour_letters[p], c);
  }
}

TEST(LetterTables, CaretLettersGiveTheAccentedGlyphs)
{
  const std::string keys = "CGHJSUcghjsuOo";
  const uint16_t glyphs[14] = {283, 284, 285, 286, 287, 288, 315, 316, 317, 318, 319, 320, 321, 322};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(caret_letter_keys[i], keys[i]);
    EXPECT_EQ(caret_letter_targets[i] + 192, glyphs[i]) << keys[i];
    EXPECT_EQ(caret_letter_glyph(static_cast<uint8_t>(keys[i])), glyphs[i]) << keys[i];
  }
  for (char c : members_of(2))
    EXPECT_NE(keys.find(c), std::string::npos) << c;
}

TEST(LetterTables, CaretCyrillicLettersGiveGlyphs328To353InKeyOrder)
{
  const uint8_t offsets[26] = {197, 196, 194, 194, 194, 192, 192, 188, 187, 183, 183, 183, 183,
                               178, 177, 175, 175, 175, 173, 173, 121, 120, 116, 116, 116, 116};
  const std::string& keys = members_of(16);
  ASSERT_EQ(keys.size(), 26u);
  for (int i = 0; i < 26; ++i) {
    const auto key = static_cast<uint8_t>(keys[i]);
    EXPECT_EQ(caret_cyrillic_keys[i], key) << i;
    EXPECT_EQ(caret_cyrillic_offsets[i], offsets[i]) << i;
    EXPECT_EQ(caret_cyrillic_glyph(key), 328 + i) << "key " << int(key);
  }
}

TEST(LetterTables, LookupsOfOtherCharactersStayInsideTheTables)
{
  // Not reached by the engine; the searches end at their tables' ends all the same.
  EXPECT_EQ(colour_letter_position('x'), 16);
  EXPECT_EQ(caret_letter_glyph('x'), 'x');
  EXPECT_EQ(caret_cyrillic_glyph(0x80), 0x80);
}

}  // namespace
