// Graphics for the benchmarks: png mode into a temporary directory, opened through the
// program's own set-up on the adapter a benchmark asks for, reopened when it changes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "graphics/graph.h"
#include "platform/pc/farheap.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/screen/screen.h"

// The benchmark program's one temporary folder for the pictures: made at first use under
// $TMPDIR (or /tmp) and removed with all it holds when the program ends.
inline const char* bench_temp_dir()
{
  struct Folder {
    std::string path = (std::filesystem::temp_directory_path() / "lsqlab-bench-XXXXXX").string();
    Folder()
    {
      if (!mkdtemp(path.data()))
        std::abort();
    }
    ~Folder()
    {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path.c_str();
}

// Opens (or switches to) EGA (hercules 0) or Hercules (1); nothing is written until a key wait.
inline void bench_open_graphics(int16_t hercules)
{
  if (graph_opening.graph_pending == 0) {
    if (graph_state.hercules == hercules)
      return;
    graph_close();
    farfree(graph_state.text_rows_mono);  // graph_open takes the row buffers afresh
    if (graph_state.text_rows_plane[0])
      farfree(graph_state.text_rows_plane[0]);
    graph_state.text_rows_plane[0] = nullptr;
    graph_opening.graph_pending = 1;
  }
  ScreenConfig config;
  config.hercules = hercules;
  config.kind = ScreenKind::png;
  config.picture_dir = bench_temp_dir();
  screen_configure(config);
  set_detected_adapter(hercules);
  graph_ensure_open();
}
