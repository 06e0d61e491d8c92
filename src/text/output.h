// Measuring, drawing and formatting mark-up texts at a screen position. x is the left end,
// y the top of the text's 22-row band (base-level letters on rows y + 5 ... y + 16).
#pragma once

#include <cstdint>

constexpr int16_t TEXT_FORMAT_BYTES = 140;
extern char text_format_buffer[TEXT_FORMAT_BYTES];

int16_t text_width(const char* text);
void text_at(int16_t x, int16_t y, const char* text);
void text_printf(int16_t x, int16_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
