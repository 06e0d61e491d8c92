// Folder host/: the Linux process the program runs in, its settings, command line, signals,
// terminal and key decoder, safe files, the hand-over to the window program and the language
// of the program's words.

// The platform settings, read once from the LSQLAB_… environment variables at start-up.
// A malformed value is a message on standard error and exit code 2 before the run starts.
#pragma once

#include <limits.h>

#include <cstdint>
#include <optional>

enum class ScreenKind : int16_t { automatic, window, png, terminal };

// The LSQLAB_SCREEN word of a kind: "auto", "window", "png" or "terminal".
const char* screen_kind_word(ScreenKind kind);

// The form of a page's picture: the frame buffer as it is, the screen's shape (blocks of
// whole pixels), or the screen's shape in the print palette.
enum class PageForm : int16_t { raw, display, print };

// How the window scales the page: sharp (whole multiple, then linear to the frame) or nearest.
enum class Scaling : int16_t { sharp, nearest };

// The far heap's limits: LSQLAB_HEAP_LIMIT and LSQLAB_HEAP_FAIL_AT.
struct HeapLimits {
  int16_t limited = 0;   // 1 when LSQLAB_HEAP_LIMIT is set
  uint32_t limit = 0;    // bytes in use at most
  uint32_t fail_at = 0;  // 1-based request to fail, 0 none
};

// The settings as read; only the start-up (pc/startup) hands them out, as each part's config.
struct PlatformSettings {
  int16_t hercules = 0;                       // LSQLAB_ADAPTER: 0 ega (default), 1 hercules
  ScreenKind screen = ScreenKind::automatic;  // LSQLAB_SCREEN: auto, window, png or terminal
  const char* png_dir = ".";                  // LSQLAB_PNG_DIR: where png mode writes the pages
  std::optional<PageForm> png_form;           // LSQLAB_PNG_FORM: raw, display or print; none when unset
  const char* report_html = nullptr;          // LSQLAB_REPORT_HTML: the run's HTML report, null for none
  int16_t report_english = 0;                 // LSQLAB_REPORT_LANG: 0 ru (default), 1 en around the reports
  Scaling scaling = Scaling::sharp;           // LSQLAB_SCALING: sharp (default) or nearest
  HeapLimits heap;                            // LSQLAB_HEAP_LIMIT, LSQLAB_HEAP_FAIL_AT
};

extern PlatformSettings platform_settings;

// The names the plot pages' pictures take in png_dir, for page 1 and 2.
constexpr char PAGE_PICTURE_NAME[] = "lsqlab-page%u.png";
constexpr unsigned PAGE_PICTURES = 2;

// The names the window's screenshots take in png_dir: the stem, the first free N from 1 up,
// the suffix.
constexpr char SHOT_PICTURE_STEM[] = "lsqlab-shot-";
constexpr char SHOT_PICTURE_SUFFIX[] = ".png";

// A text from outside as a message shows it, on one line and sending nothing to the terminal:
// control bytes and malformed UTF-8 escaped (\n, \t, \x1b), a backslash doubled. One escaping
// serves three forms: a value (a setting's, an argument) quoted and cut after
// SHOWN_VALUE_CHARACTERS characters with …, out holding QUOTED_VALUE_BYTES; a path quoted or
// bare, shown whole up to PATH_MAX characters, out holding SHOWN_PATH_BYTES.
constexpr int SHOWN_VALUE_CHARACTERS = 64;
constexpr int QUOTED_VALUE_BYTES = SHOWN_VALUE_CHARACTERS * 4 + 8;
constexpr int SHOWN_PATH_BYTES = PATH_MAX * 4 + 8;
void quote_value(const char* value, char* out);
void quote_path(const char* path, char* out);
void show_path(const char* path, char* out);

// Reads and checks the settings into platform_settings; a malformed value is one line on
// standard error and exit code 2. So is a report's path that no file may take (see
// unreplaceable_kind) and, where pictures may be written (any screen but the window), a page
// picture's name in png_dir that none may take or the report's path naming one of them; where
// the window may open, the report's path naming a screenshot's.
// Called once, by the start-up, before the run.
void read_settings();
