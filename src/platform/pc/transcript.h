// The terminal's text as the run showed it, kept for the run's report: the UTF-8 bytes the
// console wrote, one screen's text for each key wait, with the terminal's control sequences
// (the clearing of the screen) left out. The console feeds it; the report reads it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TRANSCRIPT_SCREENS_MAX = 8;            // key waits of a run kept apart, at most
constexpr size_t TRANSCRIPT_BYTES_MAX = 32u * 1024;  // text of all screens together, at most

struct Transcript {
  char text[TRANSCRIPT_BYTES_MAX] = {};              // every screen's text, one after another
  size_t length = 0;                                 // bytes of text in use
  size_t screen_start[TRANSCRIPT_SCREENS_MAX] = {};  // where screen k's text begins
  int16_t screen = 0;                                // the text being written: that after the screen's wait
  int16_t in_sequence = 0;                           // 1 inside a control sequence (ESC … final byte)
  int16_t overflowed = 0;                            // 1 once text was lost for want of room
};

extern Transcript transcript;

// Bytes the console has written to standard output, as the terminal received them.
void transcript_add(const char* bytes, size_t count);

// The wait of the run's screen number screen (from 1): what follows is the text after it,
// kept as text screen (later ones run on in the last kept).
void transcript_key_wait(int16_t screen);

// Screen k's text (from 0, the text written before the first key wait) and its length.
const char* transcript_screen(int k, size_t* length);
