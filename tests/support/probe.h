// The key probe of tools/: prints every getch code on its own line.
#pragma once

#include <string>

inline std::string key_probe_path() { return KEY_PROBE_EXE; }

// The probe's EGA test pattern colour and Hercules lit pixels.
inline int probe_ega_colour(int x, int y) { return (x / 3 + y / 5) % 16; }
inline int probe_herc_lit(int x, int y) { return (x / 3 + y / 2) % 2; }
