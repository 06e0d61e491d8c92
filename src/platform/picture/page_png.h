// The visible page (page 0 of the display memory) as a palette PNG file in a picture form
// (the screen's shape, the frame buffer pixel for pixel, or the screen's shape in the colours
// for paper).
#pragma once

#include "platform/picture/png_encoder.h"
#include "platform/hardware/video.h"
#include "platform/picture/visible_page.h"
#include "platform/host/settings.h"

#include <cstddef>
#include <cstdint>

// The rows of page 0 as the encoder takes them: EGA packed at depth 4 from the four planes
// into the scratch row, Hercules at depth 1 where they lie in its banks.
PngRowSource page_png_rows(int16_t hercules);

// The encoder's picture of page 0 in form: raw (the frame buffer pixel for pixel, pHYs giving
// the 4:3 screen's pixel aspect), display (EGA 3 × 4, Hercules 2 × 3 blocks, nearly square
// pixels on that screen, pHYs 1:1) in the adapter's palette, or print (display's blocks in the
// palette for paper, at 300 dpi).
PngPicture page_form_picture(int16_t hercules, PageForm form);

// Encodes page 0 in form into a buffer shared by every picture and returns it, its length in
// length; the bytes last until the next picture. Null, with errno set, when out of memory.
const uint8_t* encode_page_png(int16_t hercules, PageForm form, size_t* length);

// Writes page 0 as dir/name in form through a temporary file
// (platform/host/safe_file.h), so no half-written picture is ever left under the name. Returns 0,
// or the errno of the failure; then no earlier picture of that name is left either.
int write_page_png(const char* dir, const char* name, int16_t hercules, PageForm form);

// Writes page 0 as the next free dir/lsqlab-shot-N.png (N from 1 up, never overwriting) in
// form; 0 and the name written into name (size name_size), or the errno.
int write_shot_png(const char* dir, int16_t hercules, PageForm form, char* name, size_t name_size);
