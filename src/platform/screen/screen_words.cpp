// The screens' words. On Hercules the curve G (colour 12) draws dark and F (colour 14) lit.
#include "platform/screen/screen_words.h"

#include "platform/host/messages.h"
#include <cstdio>

namespace {

// clang-format off
constexpr const char* EGA_WORDS[SCREEN_COUNT] = {
  N_("report 1 of 2"),
  N_("report 2 of 2"),
  N_("plot page 1 of 2"),
  N_("plot page 2 of 2: G (red) and F (yellow)"),
};
constexpr const char* HERCULES_WORDS[SCREEN_COUNT] = {
  N_("report 1 of 2"),
  N_("report 2 of 2"),
  N_("plot page 1 of 2"),
  N_("plot page 2 of 2: G (dark) and F (lit)"),
};
// clang-format on

constexpr const char* WAIT_KEYS = N_("any key continues, Ctrl-C quits");  // what a key does at any wait

}  // namespace

const char* screen_words(int16_t screen, int16_t hercules)
{
  if (screen < 1 || screen > SCREEN_COUNT)
    return "";
  return _((hercules ? HERCULES_WORDS : EGA_WORDS)[screen - 1]);
}

void screen_title(const char* words, const char* dash, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab %s %s %s %s", dash, words, dash, _(WAIT_KEYS));
}

void screen_hint(const char* words, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab: %s \u2014 %s", words, _(WAIT_KEYS));
}

void screen_window_hint(const char* words, char* out, std::size_t size)
{
  std::snprintf(out, size, _("lsqlab: %s is in the window; a key there continues"), words);
}
