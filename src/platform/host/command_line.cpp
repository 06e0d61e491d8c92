// Answers --help and --version, refuses every other argument; the run itself has none.
#include "platform/host/command_line.h"

#include "platform/host/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef LSQLAB_VERSION_TEXT
#error "the build gives the version as LSQLAB_VERSION_TEXT"
#endif

namespace {

// What the program does, its settings and its exit codes; the two tables are kept word for
// word in the README.
constexpr char usage_text[] =
    "Usage: lsqlab [--help | --version]\n"
    "\n"
    "Fits F(x) = c0 + c1*atan(x + 1.5708) to eleven built-in samples by least squares,\n"
    "prints the least-squares and tabulation reports on the terminal, then draws two plot\n"
    "pages in a window or as PNG files. Each of the four screens waits for a key; Ctrl-C\n"
    "at a wait ends the run.\n"
    "\n"
    "Settings (environment variables):\n"
    "  LSQLAB_ADAPTER       ega (default) or hercules: the adapter that detection reports\n"
    "  LSQLAB_SCREEN        auto (default), window or png: auto opens a window when a\n"
    "                       display can be opened, otherwise writes PNG files\n"
    "  LSQLAB_PNG_DIR       a directory (default .): where png mode writes\n"
    "                       lsqlab-page1.png and lsqlab-page2.png, and the window's F12\n"
    "                       lsqlab-shot-N.png; made when missing\n"
    "  LSQLAB_PNG_FORM      display (default), raw or print: display writes each\n"
    "                       pixel as a block in the screen's shape (EGA 3 x 4,\n"
    "                       Hercules 2 x 3); raw writes the frame buffer pixel for\n"
    "                       pixel, its aspect in the PNG; print is display on white\n"
    "                       in colours for paper\n"
    "  LSQLAB_SCALING       sharp (default) or nearest: how the window scales the page to\n"
    "                       its 4:3 frame\n"
    "  LSQLAB_REPORT_HTML   a file path (default: none): at the normal end, the run\n"
    "                       in one HTML file, both reports and both pages (in print\n"
    "                       form unless LSQLAB_PNG_FORM names another)\n"
    "  LSQLAB_HEAP_LIMIT    a byte count (default: no limit): the far heap holds at most\n"
    "                       this many bytes at once\n"
    "  LSQLAB_HEAP_FAIL_AT  a request number N from 1 (default: none): the N-th request\n"
    "                       to the far heap fails\n"
    "A malformed value, or a variable set but empty, ends the program with exit code 2\n"
    "before anything else runs.\n"
    "\n"
    "Exit codes:\n"
    "  0  normal end\n"
    "  1  graphics could not start or was lost\n"
    "  2  a bad setting or argument, or an unusable picture directory\n"
    "  3  an output (report or picture) could not be written\n"
    "  5  Ctrl-C at a key wait, or a memory shortage (the report is in sorry.inf)\n"
    "  7  the decomposition failed\n";

bool is_help(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }
bool is_version(const char* arg) { return std::strcmp(arg, "--version") == 0; }

// An answer that could not reach standard output (a closed pipe, a full disk) is a failed
// output like a report that could not be written.
[[noreturn]] void answer(const char* text)
{
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "lsqlab: could not write to standard output: %s\n", std::strerror(errno));
    std::exit(3);
  }
  std::exit(0);
}

}  // namespace

void handle_command_line(int argc, char** argv)
{
  if (argc <= 1)
    return;
  const char* first = argv[1];
  const bool known = is_help(first) || is_version(first);
  if (argc == 2 && known)
    answer(is_help(first) ? usage_text : "lsqlab " LSQLAB_VERSION_TEXT "\n");
  char shown[QUOTED_VALUE_BYTES];
  quote_value(known ? argv[2] : first, shown);
  if (!known)
    std::fprintf(stderr, "lsqlab: unknown argument %s; try \"lsqlab --help\"\n", shown);
  else
    std::fprintf(stderr, "lsqlab: unexpected argument %s after \"%s\"; try \"lsqlab --help\"\n", shown, first);
  std::exit(2);
}
