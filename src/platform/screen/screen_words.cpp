// The screens' words. Page 2 names its curves in the colours' words of the adapter.
#include "platform/screen/screen_words.h"

#include <cstdio>
#include <initializer_list>

#include "platform/hardware/colors.h"
#include "platform/host/messages.h"

namespace {

// clang-format off
// Each screen's short words; page 2's words go on to name its two curves.
constexpr const char* SHORT_WORDS[SCREEN_COUNT] = {
  N_("report 1 of 2"),
  N_("report 2 of 2"),
  N_("plot page 1 of 2"),
  N_("plot page 2 of 2"),
};
// clang-format on

// Page 2's curves, G and F, in the colours the variant data draws them.
constexpr int16_t CURVE_G_COLOR = 12;
constexpr int16_t CURVE_F_COLOR = 14;

constexpr int HINT_COLUMNS_MAX = 79;  // a hint line stays on one row of an 80-column terminal

constexpr const char* WAIT_KEYS = N_("any key continues, Ctrl-C quits");  // what a key does at any wait

// Page 2's words on one adapter, "plot page 2 of 2: G (red) and F (yellow)", made when the
// program is compiled.
struct CurveWords {
  char text[64] = {};
};

constexpr CurveWords curve_words(int16_t hercules)
{
  CurveWords w;
  int n = 0;
  for (const char* part : {SHORT_WORDS[3], ": G (", color_words(CURVE_G_COLOR, hercules), ") and F (",
                           color_words(CURVE_F_COLOR, hercules), ")"})
    for (const char* c = part; *c; ++c)
      w.text[n++] = *c;
  return w;
}

constexpr CurveWords PAGE_2_WORDS[2] = {curve_words(0), curve_words(1)};

// Page 2's words in another language are made from the translated parts: its short words and
// the curves' colour words, which are marked here for the template (hardware/ cannot name the
// messages module); the check keeps the marks the words the curves really take.
// TRANSLATORS: page 2's short words, then the colours of its curves G and F.
constexpr const char* PAGE_2_FORMAT = N_("%s: G (%s) and F (%s)");
constexpr const char* CURVE_COLOR_WORDS[2][2] = {{N_("red"), N_("yellow")}, {N_("dark"), N_("lit")}};

constexpr bool same_text(const char* a, const char* b)
{
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}
static_assert(same_text(CURVE_COLOR_WORDS[0][0], color_words(CURVE_G_COLOR, 0)) &&
              same_text(CURVE_COLOR_WORDS[0][1], color_words(CURVE_F_COLOR, 0)) &&
              same_text(CURVE_COLOR_WORDS[1][0], color_words(CURVE_G_COLOR, 1)) &&
              same_text(CURVE_COLOR_WORDS[1][1], color_words(CURVE_F_COLOR, 1)));

struct ScreenWordsState {
  char page_2[2][SCREEN_TITLE_BYTES] = {};  // page 2's translated words by adapter, made at first use
};

ScreenWordsState screen_words_state;

// Page 2's words: as made at compile time, or in the user's language.
const char* page_2_words(int16_t hercules)
{
  const int h = hercules ? 1 : 0;
  const char* format = _(PAGE_2_FORMAT);
  if (format == PAGE_2_FORMAT)  // no translation
    return PAGE_2_WORDS[h].text;
  char* words = screen_words_state.page_2[h];
  if (!*words)
    std::snprintf(words, SCREEN_TITLE_BYTES, format, _(SHORT_WORDS[3]), _(CURVE_COLOR_WORDS[h][0]),
                  _(CURVE_COLOR_WORDS[h][1]));
  return words;
}

// Characters of a UTF-8 text: every byte but the continuation bytes.
int columns_of(const char* text)
{
  int n = 0;
  for (const char* c = text; *c; ++c)
    n += (*c & 0xC0) != 0x80;
  return n;
}

// A line on standard error, "lsqlab: <words> <tail>", with the screen's whole words, or its
// short ones where the whole would take the line past HINT_COLUMNS_MAX.
void hint_line(int16_t screen, int16_t hercules, const char* tail, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab: %s %s", screen_words(screen, hercules), tail);
  if (columns_of(out) > HINT_COLUMNS_MAX && screen >= 1 && screen <= SCREEN_COUNT)
    std::snprintf(out, size, "lsqlab: %s %s", _(SHORT_WORDS[screen - 1]), tail);
}

}  // namespace

const char* screen_words(int16_t screen, int16_t hercules)
{
  if (screen < 1 || screen > SCREEN_COUNT)
    return "";
  if (screen == 4)
    return page_2_words(hercules);
  return _(SHORT_WORDS[screen - 1]);
}

const char* screen_wait_keys() { return _(WAIT_KEYS); }

void screen_title(const char* words, const char* dash, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab %s %s %s %s", dash, words, dash, _(WAIT_KEYS));
}

void screen_wait_line(const char* words, char* out, std::size_t size)
{
  std::snprintf(out, size, "lsqlab: %s \u2014 %s", words, _(WAIT_KEYS));
}

void screen_hint(int16_t screen, int16_t hercules, char* out, std::size_t size)
{
  char tail[SCREEN_TITLE_BYTES];
  std::snprintf(tail, sizeof tail, "\u2014 %s", _(WAIT_KEYS));
  hint_line(screen, hercules, tail, out, size);
}

void screen_window_hint(int16_t screen, int16_t hercules, char* out, std::size_t size)
{
  hint_line(screen, hercules, _("is in the window; a key there continues"), out, size);
}
