// The terminal's answers to the picture queries told apart from the keys typed among them: a
// pure parser of the bytes read from standard input while the answers are awaited. A size out
// of bounds is no answer, a sequence cut off or malformed is dropped; nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t TERMINAL_PIXELS_MAX = 16384;  // a side of the text area or a picture at most
constexpr uint32_t TERMINAL_CELL_MAX = 512;      // a side of one character cell at most
constexpr size_t TERMINAL_KEYS_MAX = 256;        // typed-ahead bytes kept, in order

// What the answers said; 0 where nothing (or nothing believable) was said.
struct TerminalAnswers {
  int16_t primary_seen = 0;  // the primary device attributes came: every earlier answer is in
  int16_t sixel = 0;         // they name attribute 4, sixel graphics
  int16_t kitty = 0;         // the kitty graphics query was answered OK before them
  uint32_t area_width = 0;   // the text area in pixels (CSI 4 ; height ; width t)
  uint32_t area_height = 0;
  uint32_t cell_width = 0;  // one character cell in pixels (CSI 6 ; height ; width t)
  uint32_t cell_height = 0;
  uint32_t sixel_width_max = 0;  // the largest sixel picture (XTSMGRAPHICS)
  uint32_t sixel_height_max = 0;
  int16_t cut_answer = 0;             // the bytes ended inside an answer's control sequence, dropped
  char keys[TERMINAL_KEYS_MAX] = {};  // the bytes that were no answer, in the order typed
  size_t key_count = 0;
};

// Parses bytes (length of them) from the start into answers. at_end false: a sequence still
// unfinished at the end is left for more bytes (and not counted in the result); true: no more
// will come, and an unfinished answer is dropped while an unfinished key sequence is kept as
// keys. Returns how many bytes were parsed; answers holds only what they gave.
size_t parse_terminal_answers(const char* bytes, size_t length, bool at_end, TerminalAnswers* answers);
