// The chart record `plot_state` and the chart set-up: reset, the two axes fitted onto
// pixel ranges by nice_scale, and the grid with its tick labels. The plot page calls them in
// that order; once the axes are drawn or tracing has begun, the set-up calls do nothing.
#pragma once

#include <cstdint>

constexpr int16_t SERIES_COUNT = 6;
constexpr int16_t LABEL_SLOTS = 13;  // one per tick of an axis with at most 12 intervals

struct SampleMarkers {
  int16_t count = 0;          // markers to stamp, 0 none
  int16_t color = 15;         // their colour
  const double* x = nullptr;  // abscissae
  const double* y = nullptr;  // values
};

struct PlotState {
  // Axes.
  double x_origin = 0.0, y_origin = 0.0;  // origin values
  double x_step = 0.0, y_step = 0.0;      // value between ticks
  int16_t x_count = 0, y_count = 0;       // tick intervals
  int16_t x_tick_px = 0, y_tick_px = 0;   // pixels per interval
  double x_units_per_px = 0.0, y_units_per_px = 0.0;
  int16_t x_origin_px = 0;                  // origin tick right of frame_left
  int16_t y_origin_px = 0;                  // origin tick above frame_bottom
  int16_t frame_left = 0, frame_right = 0;  // first and last vertical grid line
  int16_t frame_top = 0, frame_bottom = 0;  // first and last horizontal grid line
  int16_t column_count = 0;                 // frame_right − frame_left + 1
  // State flags.
  int16_t x_ready = 0, y_ready = 0, axes_drawn = 0, tracing = 0;
  // Label scratch of plot_draw_axes.
  char* label_text[LABEL_SLOTS] = {};
  int16_t label_width[LABEL_SLOTS] = {};
  int16_t label_left[LABEL_SLOTS] = {};
  // Series tracing.
  int16_t series_on[SERIES_COUNT] = {};
  int16_t series_color[SERIES_COUNT] = {};
  double last_value[SERIES_COUNT] = {};
  int16_t last_row[SERIES_COUNT] = {};
  int16_t run_top[SERIES_COUNT] = {};
  int16_t run_bottom[SERIES_COUNT] = {};
  int16_t next_column = 0;
  // Page settings.
  SampleMarkers sample_markers;
  const char* title_variant_word = nullptr;  // "Вариант " in CP866, set at definition
  const char* title_caption = nullptr;       // "График зависимости " in CP866, set at definition
};

extern PlotState plot_state;

// Starts a new chart: both axes unset, axes not drawn, no tracing, every series off (their
// colours are kept). Draws nothing.
void plot_reset();

// Scales a ... b (either order) with nice_scale onto the columns left ... right: each interval
// gets (right − left − 1) / count pixels, frame_left = left. A range too narrow for one pixel
// per interval leaves the axis unset. Ignored once the axes are drawn or tracing has begun.
void plot_set_x_axis(double a, double b, int16_t left, int16_t right);
// The same for the rows top ... bottom: frame_top = top, values grow upwards from frame_bottom.
void plot_set_y_axis(double a, double b, int16_t top, int16_t bottom);

// Needs both axes set and not yet drawn, else does nothing. Draws the grid lines over the
// frame in grid_color and the tick labels in label_color (Y right-aligned left of the frame,
// X centred under their lines, thinned to every k-th where they would collide or leave the
// clip window); label copies come from guarded_alloc and are released before it returns.
// Restores the colour selected on entry.
void plot_draw_axes(int16_t grid_color, int16_t label_color);
