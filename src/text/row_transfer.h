// Merges a finished text line from the row buffers onto the active page, one pixel row at
// a time through getimage and putimage: only ink pixels change.
#pragma once

#include <cstdint>

void flush_text_rows(const int16_t& x, const int16_t& y, int16_t width, uint8_t mono_ink, const uint8_t* used);
