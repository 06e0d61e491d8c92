// The locale of the program's words and the place of their catalogue.
#include "platform/host/messages.h"

#include "platform/host/own_path.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* TEXT_DOMAIN = "lsqlab";

// The locale the messages would take, by gettext's order of the variables; null when none
// of them is set.
const char* messages_locale_name()
{
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value)
      return value;
  return nullptr;
}

// The C locale in any of its spellings (C, POSIX, C.UTF-8, …): English without a look-up.
bool names_c_locale(const char* name)
{
  return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
}

// Back to the C locale the program started in: English, and strerror's English too.
void keep_c_locale()
{
  std::setlocale(LC_CTYPE, "C");
  std::setlocale(LC_MESSAGES, "C");
}

}  // namespace

#ifdef __EMSCRIPTEN__
void messages_prepare(const char*) {}
#else
void messages_prepare(const char* locale_dir_from_program)
{
  if (names_c_locale(messages_locale_name()))
    return;  // the words as written, at no cost
  // Only these two categories are set from the environment: every other one, LC_NUMERIC
  // above all (the reports' decimal point), stays "C" as the program started.
  if (!std::setlocale(LC_CTYPE, "") || !std::setlocale(LC_MESSAGES, "") ||
      std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    keep_c_locale();
    return;
  }
  char dir[PATH_MAX];
  if (!path_beside_program(locale_dir_from_program, dir) || !bindtextdomain(TEXT_DOMAIN, dir) ||
      !textdomain(TEXT_DOMAIN)) {
    keep_c_locale();
    return;
  }
  // A catalogue found gives its header for the empty text; without one, strerror's words
  // would be the only ones translated.
  if (!*gettext(""))
    keep_c_locale();
}
#endif
