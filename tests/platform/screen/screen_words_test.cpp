// The waits' words: a title names the screen whole, curves and colours on page 2; a hint line
// on standard error stays on one row of an 80-column terminal, on either adapter.
#include "platform/screen/screen_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t columns_of(const std::string& line)
{
  size_t n = 0;
  for (const char c : line)
    n += (c & 0xC0) != 0x80;
  return n;
}

TEST(ScreenWords, TitlesNamePageTwosCurvesInTheAdaptersColours)
{
  char title[160];
  screen_title(screen_words(4, 0), "\u2014", title, sizeof title);
  EXPECT_STREQ(title, "lsqlab \u2014 plot page 2 of 2: G (red) and F (yellow) \u2014 any key continues, Ctrl-C quits");
  screen_title(screen_words(4, 1), "-", title, sizeof title);
  EXPECT_STREQ(title, "lsqlab - plot page 2 of 2: G (dark) and F (lit) - any key continues, Ctrl-C quits");
  EXPECT_STREQ(screen_words(0, 0), "");
  EXPECT_STREQ(screen_words(SCREEN_COUNT + 1, 1), "");
}

// Page 2's whole words would take a hint past 79 columns on either adapter (82 on EGA, 80 on
// Hercules), so it names the screen by its short words there; the window's hint alike.
TEST(ScreenWords, HintLinesFitEightyColumns)
{
  using Hint = void (*)(int16_t, int16_t, char*, std::size_t);
  struct Case {
    Hint hint;
    int16_t hercules;
    int16_t screen;
    const char* line;
  };
  const Case cases[] = {
      {screen_hint, 0, 1, "lsqlab: report 1 of 2 \u2014 any key continues, Ctrl-C quits"},
      {screen_hint, 0, 2, "lsqlab: report 2 of 2 \u2014 any key continues, Ctrl-C quits"},
      {screen_hint, 0, 3, "lsqlab: plot page 1 of 2 \u2014 any key continues, Ctrl-C quits"},
      {screen_hint, 0, 4, "lsqlab: plot page 2 of 2 \u2014 any key continues, Ctrl-C quits"},
      {screen_hint, 1, 1, "lsqlab: report 1 of 2 \u2014 any key continues, Ctrl-C quits"},
      {screen_hint, 1, 4, "lsqlab: plot page 2 of 2 \u2014 any key continues, Ctrl-C quits"},
      {screen_window_hint, 0, 3, "lsqlab: plot page 1 of 2 is in the window; a key there continues"},
      {screen_window_hint, 0, 4, "lsqlab: plot page 2 of 2 is in the window; a key there continues"},
      {screen_window_hint, 1, 4, "lsqlab: plot page 2 of 2 is in the window; a key there continues"},
  };
  for (const Case& c : cases) {
    char hint[160];
    c.hint(c.screen, c.hercules, hint, sizeof hint);
    EXPECT_STREQ(hint, c.line) << "screen " << c.screen << " hercules " << c.hercules;
  }
  for (const Hint hint : {screen_hint, screen_window_hint})
    for (const int16_t hercules : {int16_t{0}, int16_t{1}})
      for (int16_t screen = 1; screen <= SCREEN_COUNT; ++screen) {
        char line[160];
        hint(screen, hercules, line, sizeof line);
        EXPECT_LE(columns_of(line), 79u) << line;
      }
}

}  // namespace
