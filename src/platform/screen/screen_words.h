// What the four screens of a run are called wherever a wait names them, and what a key does
// there: the terminal's title and hint line, the window's title and the browser's status line
// all use these words. Page 2 names its two curves by the colours they show on the adapter
// (platform/hardware/colors.h).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t SCREEN_COUNT = 4;  // the two reports, then the two plot pages

// The words for screen 1 … SCREEN_COUNT ("report 1 of 2", …, "plot page 2 of 2: G (red) and
// F (yellow)"); hercules non-zero gives the Hercules screen's words. "" for any other number.
const char* screen_words(int16_t screen, int16_t hercules);

// What a key does at any wait: "any key continues, Ctrl-C quits".
const char* screen_wait_keys();

// The texts of a wait on a screen named by words, each into out (size bytes):
// a title, "lsqlab — <words> — any key continues, Ctrl-C quits", with dash between its parts
// (an ASCII "-" where a title must be legible in the C locale);
void screen_title(const char* words, const char* dash, char* out, std::size_t size);
// a wait's line, "lsqlab: <words> — any key continues, Ctrl-C quits";
void screen_wait_line(const char* words, char* out, std::size_t size);
// that line on standard error where no title shows, for screen 1 … SCREEN_COUNT, with the
// screen's short words ("plot page 2 of 2") where its whole words would not leave the line on
// one row of an 80-column terminal;
void screen_hint(int16_t screen, int16_t hercules, char* out, std::size_t size);
// the line that sends a script's user to the window, "lsqlab: <words> is in the window; a key
// there continues", its words chosen as the hint line's are.
void screen_window_hint(int16_t screen, int16_t hercules, char* out, std::size_t size);
