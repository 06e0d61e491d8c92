// Graphics opened for a test through the program's own set-up: graph_open on the adapter
// asked for, with a PNG screen into one scratch directory (nothing is written there until a
// page is shown at a key wait), so graph_state holds exactly what the program works with.
#pragma once

#include <string>

#include "graphics/graph.h"
#include "platform/pc/farheap.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/screen/screen.h"
#include "temp_root.h"

// The screen of a test: the picture files in dir, on the adapter detected as hercules says.
inline void use_picture_screen(const char* dir, bool hercules)
{
  ScreenConfig config;
  config.hercules = hercules ? 1 : 0;
  config.kind = ScreenKind::png;
  config.picture_dir = dir;
  screen_configure(config);
  set_detected_adapter(config.hercules);
}

// Opens (or reopens) graphics on EGA or Hercules; page 0 active and cleared, colour 15.
inline void open_test_graphics(bool hercules)
{
  static const std::string dir = make_temp_dir();
  use_picture_screen(dir.c_str(), hercules);
  // Each opening takes fresh text row buffers: those of this helper's last opening go back
  // first (other set-ups free their own).
  static uint8_t* last_mono = nullptr;
  static uint8_t* last_planes = nullptr;
  farfree(last_mono);
  farfree(last_planes);
  graph_state.text_rows_mono = nullptr;
  for (uint8_t*& plane : graph_state.text_rows_plane)
    plane = nullptr;
  graph_open();
  graph_opening.graph_pending = 0;
  last_mono = graph_state.text_rows_mono;
  last_planes = graph_state.text_rows_plane[0];
}
