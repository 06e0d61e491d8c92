// Graphics opened for a test through the program's own set-up: graph_open on the adapter
// asked for, with a PNG screen into one scratch directory (nothing is written there until a
// page is shown at a key wait), so graph_state holds exactly what the program works with.
#pragma once

#include <string>

#include "graphics/graph.h"
#include "platform/pc/farheap.h"
#include "platform/host/settings.h"
#include "temp_root.h"

// Opens (or reopens) graphics on EGA or Hercules; page 0 active and cleared, colour 15.
inline void open_test_graphics(bool hercules)
{
  static const std::string dir = make_temp_dir();
  platform_settings.hercules = hercules ? 1 : 0;
  platform_settings.screen = ScreenKind::png;
  platform_settings.png_dir = dir.c_str();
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
  graph_pending = 0;
  last_mono = graph_state.text_rows_mono;
  last_planes = graph_state.text_rows_plane[0];
}
