// The keys as the PC's keyboard gave them, and the decoder that turns the bytes of a terminal
// (escape sequences, UTF-8) into them: pure and table-driven, fed by whatever reads the bytes.
// Keys arrive as on DOS: an ordinary key is its character code, an extended key 0 then its code.
#pragma once

#include <cstdint>

constexpr int KEY_EXTENDED = 0x100;   // added to a PC extended code: 0 then the code
constexpr int KEY_END_OF_INPUT = -1;  // standard input has ended
constexpr int KEY_NO_BYTE = -2;       // a byte reader's answer when nothing came in time
constexpr int ESCAPE_WAIT_MS = 50;    // how long a terminal's Esc waits for a sequence to follow

// clang-format off
// The keys by their DOS codes, as the terminal and the window both give them.
constexpr int KEY_CTRL_C = 3;          // also what closing the window gives
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
// PC extended codes (the code after 0) of the named keys; F1–F10 run 59–68.
constexpr int PC_HOME = 71, PC_UP = 72, PC_PGUP = 73, PC_LEFT = 75, PC_RIGHT = 77;
constexpr int PC_END = 79, PC_DOWN = 80, PC_PGDN = 81, PC_INS = 82, PC_DEL = 83;
constexpr int PC_F1 = 59, PC_F6 = 64, PC_F11 = 133, PC_F12 = 134;
// clang-format on

// The next input byte (0–255), KEY_END_OF_INPUT, or KEY_NO_BYTE after wait_ms milliseconds
// without one; wait_ms < 0 waits as long as it takes.
using ByteReader = int (*)(int wait_ms);

// The decoder's memory between keys: a byte read ahead that starts the next key.
struct KeyDecoder {
  int pushed_back = KEY_NO_BYTE;  // KEY_NO_BYTE, or a byte to be read again
};

// Decodes one key: an ordinary code 0–255, KEY_EXTENDED + a PC extended code, or
// KEY_END_OF_INPUT. After an Esc each further byte of a sequence is awaited escape_wait_ms
// (negative: forever, as on a pipe, where the end of input or another byte ends a lone Esc).
// Line feed and carriage return are both Enter (13); DEL is Backspace (8); an unknown
// sequence counts as one Esc key (27); Esc with a printable ASCII character in time is Alt
// with that key (Alt-X: KEY_EXTENDED + 45); a UTF-8 character is its CP866 code or '?'.
int decode_key(KeyDecoder* decoder, ByteReader read_byte, int escape_wait_ms);
