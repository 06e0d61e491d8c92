// The page's keys and console pane through the imports of web_library.js. The page sends a
// key as a Unicode code point, or as WEB_EXTENDED_KEY + a PC extended code.
#include "platform/screen/web_io.h"

#include "platform/hardware/cp866.h"
#include "platform/host/command_line.h"
#include "platform/host/terminal.h"
#include "platform/screen/screen_words.h"

constexpr int WEB_EXTENDED_KEY = 0x200000;  // above every code point

extern "C" {
// Asynchronous: the module sleeps until a key comes. words name the screen, what what a key
// does there.
int lsqlab_web_key(const char* words, const char* what);
void lsqlab_web_clear();
void lsqlab_web_exit_words(const char* lines);  // the exit codes' table, for the end in words
}

int web_wait_key(int16_t screen, int16_t hercules)
{
  const int key = lsqlab_web_key(screen_words(screen, hercules), screen_wait_keys());
  if (key >= WEB_EXTENDED_KEY)
    return KEY_EXTENDED + (key - WEB_EXTENDED_KEY);
  const int code = cp866_from_unicode(static_cast<char32_t>(key));
  return code < 0 ? '?' : code;
}

void web_clear_console() { lsqlab_web_clear(); }

void web_give_exit_words() { lsqlab_web_exit_words(exit_code_lines()); }
