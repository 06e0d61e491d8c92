// Graphics-kernel stand-in: the kernel calls the program makes to start, clear and close
// the graphics mode and to read and write pixel rows, over the emulated display memory.
// The screen it opens is a window, PNG files or a browser canvas; page 0 is the visible page.
#pragma once

#include <cstdint>

// Driver and mode numbers as the callers rely on them.
constexpr int16_t DETECT = 0;
constexpr int16_t EGA = 3;
constexpr int16_t HERCMONO = 7;
constexpr int16_t EGAHI = 1;
constexpr int16_t HERCMONOHI = 0;

// Result codes (0 success, negative errors); grapherrormsg names each.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grInvalidDriver = -2;
constexpr int16_t grInvalidMode = -3;
constexpr int16_t grNoDisplay = -4;
constexpr int16_t grPictureDirectory = -5;
constexpr int16_t grInvalidTextStyle = -6;

// The built-in drivers that can be registered.
enum class KernelDriver : int16_t { egavga, herc };

// The adapter detectgraph finds (hercules non-zero: Hercules), handed in by the start-up; EGA
// until then.
void set_detected_adapter(int16_t hercules);
// The adapter the pages are on: the one initgraph started, or before that the detected one.
int16_t current_adapter();

void detectgraph(int16_t* driver, int16_t* mode);
int16_t graphresult();
const char* grapherrormsg(int16_t code);
// The reason behind an error, for a person: for a screen that could not open, what failed
// and why (SDL's or the system's message); otherwise grapherrormsg's text, in the user's
// language.
const char* graph_error_reason(int16_t code);
int16_t registerfarbgidriver(KernelDriver driver);
void initgraph(int16_t* driver, int16_t* mode, const char* path);
void closegraph();
int16_t getmaxx();
int16_t getmaxy();
void cleardevice();
void setactivepage(int16_t page);
void setviewport(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t clip);
void setcolor(int16_t color);
void setfillstyle(int16_t pattern, int16_t color);
void setaspectratio(int16_t x_aspect, int16_t y_aspect);
void settextstyle(int16_t font, int16_t direction, int16_t char_size);
void settextjustify(int16_t horizontal, int16_t vertical);
void moveto(int16_t x, int16_t y);
int16_t getx();
int16_t gety();
int16_t getcolor();
void getaspectratio(int16_t* x_aspect, int16_t* y_aspect);
void getfillsettings(int16_t* pattern, int16_t* color);

// Pixel-row transfer in the image block format: word width − 1, word height − 1, then per
// row ceil(width / 8) bytes per plane (EGA: planes of colour value 8, 4, 2, 1; Hercules: one),
// bit 7 first. Both work on the active page; the part outside the screen is left out.
void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* block);
void putimage(int16_t left, int16_t top, const void* block, int16_t op);
