/* The window benchmark's yardstick: a bare SDL window as the program makes its own, with the
 * same renderer, window and page texture, that shows one page-sized picture and says so on
 * standard error ("frame 1 drawn"), then waits to be killed. */
#include <SDL.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { PAGE_WIDTH = 640, PAGE_HEIGHT = 350 };

static uint32_t page[PAGE_WIDTH * PAGE_HEIGHT];

int main(void)
{
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 933, 700,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE) : NULL;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                      PAGE_WIDTH, PAGE_HEIGHT)
                                  : NULL;
  if (!texture)
    return 1;
  for (int i = 0; i < PAGE_WIDTH * PAGE_HEIGHT; ++i)
    page[i] = 0xFF000000u | (uint32_t)(i % 16) * 0x111111u;
  SDL_UpdateTexture(texture, NULL, page, PAGE_WIDTH * 4);
  SDL_Rect frame = {0, 0, 933, 700};
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, NULL, &frame);
  SDL_RenderPresent(renderer);
  fprintf(stderr, "frame 1 drawn\n");
  for (;;)
    SDL_WaitEvent(NULL);
}
