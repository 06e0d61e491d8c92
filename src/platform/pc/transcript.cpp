// The console's output kept screen by screen, control sequences dropped.
#include "platform/pc/transcript.h"

Transcript transcript;

namespace {

constexpr char ESCAPE = '\x1b';

// A CSI sequence (ESC [ parameters final) ends at its first byte from @ to ~ after the '['.
bool ends_sequence(char c) { return c >= '@' && c <= '~' && c != '['; }

}  // namespace

void transcript_add(const char* bytes, size_t count)
{
  Transcript& t = transcript;
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (t.in_sequence) {
      t.in_sequence = ends_sequence(c) ? 0 : 1;
      continue;
    }
    if (c == ESCAPE) {
      t.in_sequence = 1;
      continue;
    }
    if (t.length == TRANSCRIPT_BYTES_MAX) {
      t.overflowed = 1;
      return;
    }
    t.text[t.length++] = c;
  }
}

void transcript_key_wait(int16_t screen)
{
  Transcript& t = transcript;
  while (t.screen < screen && t.screen + 1 < TRANSCRIPT_SCREENS_MAX)  // later ones run on in the last
    t.screen_start[++t.screen] = t.length;
}

const char* transcript_screen(int k, size_t* length)
{
  const Transcript& t = transcript;
  if (k < 0 || k > t.screen) {
    *length = 0;
    return t.text;
  }
  const size_t end = k == t.screen ? t.length : t.screen_start[k + 1];
  *length = end - t.screen_start[k];
  return t.text + t.screen_start[k];
}
