// The screen behind the emulated adapter: an SDL window or PNG files of the visible page.
// Opened by initgraph and closed by closegraph; the key waits show the page through it.
#pragma once

#include <cstdint>

// screen_wait_key's answer when the page could not be written (noted in lost_output).
constexpr int SCREEN_PAGE_LOST = -3;

// Makes the picture directory ready when the run will write pictures without trying a window
// (png mode, or auto mode with no display named): creates it with its parents when missing.
// Returns 0, or the errno saying why it cannot take the pictures. Called once at start-up.
int screen_prepare_pictures();

// Opens the screen for the adapter (hercules non-zero: 720 × 348 mono, else 640 × 350 EGA).
// Returns grOk or the kernel error code (no display for a window, PNG directory unusable).
int16_t screen_open(int16_t hercules);
void screen_close();
bool screen_is_open();

// Why the last screen_open failed, with SDL's or the system's message; "" when it did not.
const char* screen_failure();

// A key wait while the screen is open, called by getch: shows page 0 (png: writes the next
// lsqlab-pageN.png; window: presents it and keeps it drawn), then returns a key as the
// keyboard module codes it (window keys and terminal keys alike; closing the window is 3).
// A page that could not be written is SCREEN_PAGE_LOST at once, without a wait.
int screen_wait_key();
