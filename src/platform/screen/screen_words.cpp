// The screens' words. On Hercules the curve G (colour 12) draws dark and F (colour 14) lit.
#include "platform/screen/screen_words.h"

#include <cstdio>

namespace {

// clang-format off
constexpr const char* EGA_WORDS[SCREEN_COUNT] = {
  "report 1 of 2",
  "report 2 of 2",
  "plot page 1 of 2",
  "plot page 2 of 2: G (red) and F (yellow)",
};
constexpr const char* HERCULES_WORDS[SCREEN_COUNT] = {
  "report 1 of 2",
  "report 2 of 2",
  "plot page 1 of 2",
  "plot page 2 of 2: G (dark) and F (lit)",
};
// clang-format on

constexpr const char* WAIT_KEYS = "any key continues, Ctrl-C quits";  // what a key does at any wait

}  // namespace

const char* screen_words(int16_t screen, int16_t hercules)
{
  if (screen < 1 || screen > SCREEN_COUNT)
    return "";
  return (hercules ? HERCULES_WORDS : EGA_WORDS)[screen - 1];
}

void screen_title(const char* words, const char* dash, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab %s %s %s %s", dash, words, dash, WAIT_KEYS);
}

void screen_hint(const char* words, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab: %s \u2014 %s", words, WAIT_KEYS);
}

void screen_window_hint(const char* words, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab: %s is in the window; a key there continues", words);
}
