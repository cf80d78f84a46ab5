// The preview window on SDL2: the 320 x 200 screen scaled up three times, and its keys.
#include <SDL.h>

#include "platform/window.h"

namespace {

constexpr int SCREEN_W = 320, SCREEN_H = 200, ZOOM = 3;

bool initialised = false;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
uint32_t pixels[SCREEN_W * SCREEN_H];

void push(std::deque<uint8_t>& keys, int key) { keys.push_back(static_cast<uint8_t>(key)); }

void pushExtended(std::deque<uint8_t>& keys, int scan) {
  push(keys, 0);
  push(keys, scan);
}

// The scan code of a moving key; the keypad counts only with Num Lock off (it types digits then).
int movingScan(SDL_Keycode sym, uint16_t mod) {
  switch (sym) {
    case SDLK_UP: return 0x48;
    case SDLK_DOWN: return 0x50;
    case SDLK_LEFT: return 0x4B;
    case SDLK_RIGHT: return 0x4D;
    case SDLK_HOME: return 0x47;
    case SDLK_END: return 0x4F;
    case SDLK_PAGEUP: return 0x49;
    case SDLK_PAGEDOWN: return 0x51;
    case SDLK_INSERT: return 0x52;
    case SDLK_DELETE: return 0x53;
    default: break;
  }
  if (mod & KMOD_NUM) return -1;
  switch (sym) {
    case SDLK_KP_8: return 0x48;
    case SDLK_KP_2: return 0x50;
    case SDLK_KP_4: return 0x4B;
    case SDLK_KP_6: return 0x4D;
    case SDLK_KP_7: return 0x47;
    case SDLK_KP_1: return 0x4F;
    case SDLK_KP_9: return 0x49;
    case SDLK_KP_3: return 0x51;
    default: return -1;
  }
}

// Keys that produce no text: Enter, Esc and the moving keys. Text keys arrive as text input.
void keyDown(const SDL_Keysym& key, std::deque<uint8_t>& keys) {
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: push(keys, 13); return;
    case SDLK_ESCAPE: push(keys, 27); return;
    case SDLK_BACKSPACE: push(keys, 8); return;
    case SDLK_TAB: push(keys, 9); return;
    default: break;
  }
  int scan = movingScan(key.sym, key.mod);
  if (scan >= 0) pushExtended(keys, scan);
}

}  // namespace

bool windowOpen(std::string& reason) {
  if (window) {
    SDL_ShowWindow(window);
    return true;
  }
  if (!initialised) {
    // Ctrl-C in the terminal should end the program as usual, not become a window event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    initialised = true;
  }
  window = SDL_CreateWindow("sixkit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            SCREEN_W * ZOOM, SCREEN_H * ZOOM, SDL_WINDOW_SHOWN);
  if (window) renderer = SDL_CreateRenderer(window, -1, 0);
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                SCREEN_W, SCREEN_H);
  }
  if (!texture) {
    reason = SDL_GetError();
    windowClose();
    return false;
  }
  SDL_StartTextInput();
  SDL_RaiseWindow(window);
  return true;
}

void windowClose() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  if (initialised) {
    SDL_Quit();
    initialised = false;
  }
}

void windowPresent(const uint8_t* memory, const uint8_t* dac) {
  if (!texture) return;
  for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) {
    const uint8_t* rgb = dac + memory[i] * 3;
    uint32_t r = (rgb[0] << 2) | (rgb[0] >> 4), g = (rgb[1] << 2) | (rgb[1] >> 4),
             b = (rgb[2] << 2) | (rgb[2] >> 4);
    pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  SDL_UpdateTexture(texture, nullptr, pixels, SCREEN_W * 4);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

void windowPollKeys(std::deque<uint8_t>& keys, int waitMilliseconds) {
  if (!window) {
    push(keys, 27);
    return;
  }
  SDL_Event event;
  bool got = waitMilliseconds > 0 ? SDL_WaitEventTimeout(&event, waitMilliseconds) != 0
                                  : SDL_PollEvent(&event) != 0;
  while (got) {
    switch (event.type) {
      case SDL_QUIT: push(keys, 27); break;
      case SDL_KEYDOWN: keyDown(event.key.keysym, keys); break;
      case SDL_TEXTINPUT:
        for (const char* p = event.text.text; *p; ++p) {
          if (static_cast<unsigned char>(*p) < 0x80) push(keys, *p);
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED && renderer) {
          SDL_RenderClear(renderer);
          SDL_RenderCopy(renderer, texture, nullptr, nullptr);
          SDL_RenderPresent(renderer);
        }
        break;
      default: break;
    }
    got = SDL_PollEvent(&event) != 0;
  }
}
