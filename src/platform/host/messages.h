// The program's own words (help, version, every line on standard error, the wait's titles)
// in the user's language through gettext, text domain "lsqlab". The reports and pages are the
// program's fixed texts and never pass through here.
#pragma once

// _() gives a marked text in the chosen language, N_() only marks one for the template, to be
// given by _() where it is used. The browser build shows them as they are written.
#ifdef __EMSCRIPTEN__
#define _(text) (text)
#else
#include <libintl.h>
#define _(text) gettext(text)
#endif
#define N_(text) text

// Chooses the language as gettext does (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), before any word
// is printed. Only the messages and the character type follow the locale, the numbers and
// everything else stay "C"; English, as written, for the C locale, a codeset other than UTF-8,
// a locale the system lacks or a language without a catalogue. The catalogues are looked for
// at locale_dir_from_program: relative to this program's own directory (installed and in the
// build tree alike).
void messages_prepare(const char* locale_dir_from_program);
