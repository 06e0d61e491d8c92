// Answers --help and --version, refuses every other argument; the run itself has none.
#include "platform/host/command_line.h"

#include "platform/host/messages.h"
#include "platform/host/settings.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef LSQLAB_VERSION_TEXT
#error "the build gives the version as LSQLAB_VERSION_TEXT"
#endif

namespace {

// clang-format off
// What the program does, its options, settings and exit codes; every line fits 79 columns,
// and the two tables are kept word for word in the README.
constexpr char usage_text[] = N_(
    "Usage: lsqlab [--help | --version]\n"
    "\n"
    "Fits F(x) = c0 + c1*atan(x + 1.5708) to eleven built-in samples by least\n"
    "squares, prints the least-squares and tabulation reports on the terminal, then\n"
    "draws two plot pages in a window, in a terminal that shows pictures or as PNG\n"
    "files. Each of the four screens waits for a key; Ctrl-C at a wait ends the run.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and licence and exit\n"
    "Long options may be abbreviated (--vers); the program takes no other argument.\n"
    "\n"
    "Settings (environment variables):\n"
    "  LSQLAB_ADAPTER       ega (default) or hercules: the adapter that detection\n"
    "                       reports\n"
    "  LSQLAB_SCREEN        auto (default), window, png or terminal: auto opens a\n"
    "                       window when a display can be opened, else shows the\n"
    "                       pages in a terminal that shows pictures (sixel, kitty\n"
    "                       graphics or inline images) and writes PNG files too,\n"
    "                       otherwise writes PNG files; terminal shows the pages\n"
    "                       in the terminal only\n"
    "  LSQLAB_PNG_DIR       a directory (default .): where png mode writes\n"
    "                       lsqlab-page1.png and lsqlab-page2.png, and the window's\n"
    "                       F12 lsqlab-shot-N.png; made when missing\n"
    "  LSQLAB_PNG_FORM      display (default), raw or print: display writes each\n"
    "                       pixel as a block in the screen's shape (EGA 3 x 4,\n"
    "                       Hercules 2 x 3); raw writes the frame buffer pixel for\n"
    "                       pixel, its aspect in the PNG; print is display on white\n"
    "                       in colours for paper\n"
    "  LSQLAB_SCALING       sharp (default) or nearest: how the window scales the\n"
    "                       page to its 4:3 frame\n"
    "  LSQLAB_REPORT_HTML   a file path (default: none): at the normal end, the run\n"
    "                       in one HTML file, both reports and both pages (in print\n"
    "                       form unless LSQLAB_PNG_FORM names another)\n"
    "  LSQLAB_REPORT_LANG   ru (default) or en: the language of the HTML report's\n"
    "                       headings and fields; the reports in it stay Russian\n"
    "  LSQLAB_HEAP_LIMIT    a byte count (default: no limit): the far heap holds at\n"
    "                       most this many bytes at once\n"
    "  LSQLAB_HEAP_FAIL_AT  a request number N from 1 (default: none): the N-th\n"
    "                       request to the far heap fails\n"
    "A malformed value, or a variable set but empty, ends the program with exit\n"
    "code 2 before anything else runs.\n"
    "\n"
    "Exit codes:\n"
    "  0  normal end\n"
    "  1  graphics could not start or was lost\n"
    "  2  a bad setting or argument, or an unusable picture directory\n"
    "  3  an output (report or picture) could not be written\n"
    "  5  Ctrl-C at a key wait, or a memory shortage (the report is in sorry.inf)\n"
    "  7  the decomposition failed\n");
// clang-format on

constexpr char exit_codes_heading[] = "Exit codes:\n";

// The GNU layout: name and version, then copyright, licence and warranty.
constexpr char version_heading[] = "lsqlab " LSQLAB_VERSION_TEXT "\n";
constexpr char version_text[] =
    N_("Copyright (C) 2026 the lsqlab developers\n"
       "License MIT <https://opensource.org/licenses/MIT>.\n"
       "There is NO WARRANTY, to the extent permitted by law.\n");

enum OptionCode { help_code = 'h', version_code = 256 };

constexpr option long_options[] = {
    {"help", no_argument, nullptr, help_code},
    {"version", no_argument, nullptr, version_code},
    {nullptr, 0, nullptr, 0},
};

// The heading as it is, then the text in the user's language. An answer that could not reach
// standard output (a closed pipe, a full disk) is a failed output like a report that could
// not be written.
[[noreturn]] void answer(const char* heading, const char* text)
{
  std::fputs(heading, stdout);
  std::fputs(_(text), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, _("lsqlab: cannot write standard output: %s\n"), std::strerror(errno));
    std::exit(3);
  }
  std::exit(0);
}

// One line naming the argument as it was given, escaped, so that no byte from outside
// reaches the terminal raw; getopt's own messages would print it unescaped.
[[noreturn]] void refuse(const char* what, const char* argument)
{
  char shown[QUOTED_VALUE_BYTES];
  quote_value(argument, shown);
  // TRANSLATORS: the first %s is one of the refusals below, the second the argument.
  std::fprintf(stderr, _("lsqlab: %s %s; try \"lsqlab --help\"\n"), _(what), shown);
  std::exit(2);
}

// How many long options the name of "--name[=value]" abbreviates.
int options_abbreviated_by(const char* argument)
{
  const char* name = argument + 2;
  const size_t length = std::strcspn(name, "=");
  int matches = 0;
  for (const option* o = long_options; o->name != nullptr; ++o)
    matches += std::strncmp(o->name, name, length) == 0;
  return matches;
}

// The refusal of what getopt_long returned '?' for: optopt is an option's code when a long
// option was given a value, the letter of an unknown short option, or 0 for a long option
// that is unknown or abbreviates several.
[[noreturn]] void refuse_option(char** argv)
{
  const char* long_form = argv[optind - 1];
  if (optopt == help_code || optopt == version_code)
    refuse(N_("no value allowed in option"), long_form);
  if (optopt != 0) {
    const char short_form[] = {'-', static_cast<char>(optopt), '\0'};
    refuse(N_("invalid option"), short_form);
  }
  refuse(options_abbreviated_by(long_form) > 1 ? N_("ambiguous option") : N_("unrecognized option"), long_form);
}

}  // namespace

const char* exit_code_lines() { return std::strstr(usage_text, exit_codes_heading) + sizeof exit_codes_heading - 1; }

void handle_command_line(int argc, char** argv)
{
  if (argc <= 1)
    return;
  // Every argument is checked before any is answered; of --help and --version the first
  // given answers, as in GNU programs.
  opterr = 0;
  int first_answer = 0;  // the code of the option that answers, 0 for none
  for (;;) {
    const int code = getopt_long(argc, argv, "h", long_options, nullptr);
    if (code == -1)
      break;
    if ((code == help_code || code == version_code) && first_answer == 0)
      first_answer = code;
    else if (code != help_code && code != version_code)
      refuse_option(argv);
  }
  if (optind < argc)
    refuse(N_("unexpected argument"), argv[optind]);
  if (first_answer == help_code)
    answer("", usage_text);
  if (first_answer == version_code)
    answer(version_heading, version_text);
}
