// The preview window on SDL2: the 320 x 200 screen scaled up three times, and its keys.
//
// SDL2 is loaded (dlopen) only when a window is first opened, and only where a display is named:
// a run that never opens a window loads no SDL2 and none of the libraries it pulls in. The
// header gives the types; the few functions used are looked up by name.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/window.h"

namespace platform {

namespace {

// clang-format off
#define SIXKIT_SDL_FUNCTIONS(X)                                                                \
  X(SDL_SetHint) X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_GetCurrentVideoDriver)          \
  X(SDL_GetNumVideoDisplays) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_ShowWindow)        \
  X(SDL_RaiseWindow) X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_CreateTexture)         \
  X(SDL_DestroyTexture) X(SDL_UpdateTexture) X(SDL_RenderClear) X(SDL_RenderCopy)              \
  X(SDL_RenderPresent) X(SDL_StartTextInput) X(SDL_PollEvent) X(SDL_WaitEventTimeout)        \
  X(SDL_SetWindowSize)
// clang-format on

// Pointers to the SDL2 functions used, with the types the header declares.
struct SdlFunctions {
#define SIXKIT_SDL_POINTER(name) decltype(&::name) name;
  SIXKIT_SDL_FUNCTIONS(SIXKIT_SDL_POINTER)
#undef SIXKIT_SDL_POINTER
};

SdlFunctions sdl;
bool sdlLoaded = false;

// Loads SDL2 once; false with a reason when the library or one of its functions is missing.
bool loadSdl(std::string& reason) {
  if (sdlLoaded) return true;
  void* library = nullptr;
  for (const char* name : {"libSDL2-2.0.so.0", "libSDL2-2.0.so", "libSDL2.so"}) {
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library) break;
  }
  if (!library) {
    const char* why = dlerror();
    reason = std::string("SDL2 cannot be loaded: ") + (why ? why : "libSDL2-2.0.so.0 not found");
    return false;
  }
#define SIXKIT_SDL_LOOKUP(name)                                          \
  sdl.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (!sdl.name) {                                                       \
    reason = "SDL2 cannot be loaded: it lacks " #name;                   \
    dlclose(library);                                                    \
    return false;                                                        \
  }
  SIXKIT_SDL_FUNCTIONS(SIXKIT_SDL_LOOKUP)
#undef SIXKIT_SDL_LOOKUP
  sdlLoaded = true;
  return true;
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// SDL2 falls back to drivers that draw nowhere when there is no display (over SSH, on a console):
// a window there would wait for keys that can never come.
bool realVideoDriver(std::string& reason) {
  const char* driver = sdl.SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    reason = std::string("SDL2 has no real video driver, only ") + (driver ? driver : "none");
    return false;
  }
  if (sdl.SDL_GetNumVideoDisplays() < 1) {
    reason = std::string("SDL2's ") + driver + " driver reports no display";
    return false;
  }
  return true;
}

constexpr int SCREEN_W = 320, SCREEN_H = 200, ZOOM = 3;

bool initialised = false;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
uint32_t pixels[SCREEN_W * SCREEN_H];
SDL_Texture* rgbTexture = nullptr;  // windowPresentRgb's, of its picture's size
int rgbWidth = 0, rgbHeight = 0;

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
    case SDLK_RETURN:
    case SDLK_KP_ENTER: push(keys, 13); return;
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
    sdl.SDL_ShowWindow(window);
    return true;
  }
  if (!initialised) {
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
      reason = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    if (!loadSdl(reason)) return false;
    // Ctrl-C in the terminal should end the program as usual, not become a window event.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.SDL_Init(SDL_INIT_VIDEO) != 0) {
      reason = sdl.SDL_GetError();
      return false;
    }
    if (!realVideoDriver(reason)) {
      sdl.SDL_Quit();
      return false;
    }
    initialised = true;
  }
  window = sdl.SDL_CreateWindow("sixkit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                SCREEN_W * ZOOM, SCREEN_H * ZOOM, SDL_WINDOW_SHOWN);
  if (window) renderer = sdl.SDL_CreateRenderer(window, -1, 0);
  if (window && !renderer) renderer = sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer) {
    texture = sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    SCREEN_W, SCREEN_H);
  }
  if (!texture) {
    reason = sdl.SDL_GetError();
    windowClose();
    return false;
  }
  sdl.SDL_StartTextInput();
  sdl.SDL_RaiseWindow(window);
  return true;
}

void windowClose() {
  if (rgbTexture) sdl.SDL_DestroyTexture(rgbTexture);
  rgbTexture = nullptr;
  rgbWidth = rgbHeight = 0;
  if (texture) sdl.SDL_DestroyTexture(texture);
  if (renderer) sdl.SDL_DestroyRenderer(renderer);
  if (window) sdl.SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  if (initialised) {
    sdl.SDL_Quit();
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
  sdl.SDL_UpdateTexture(texture, nullptr, pixels, SCREEN_W * 4);
  sdl.SDL_RenderClear(renderer);
  sdl.SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  sdl.SDL_RenderPresent(renderer);
}

void windowPresentRgb(std::span<const uint8_t> rgb, int width, int height) {
  if (!renderer || width <= 0 || height <= 0 ||
      rgb.size() < 3 * static_cast<size_t>(width) * static_cast<size_t>(height))
    return;
  if (!rgbTexture || width != rgbWidth || height != rgbHeight) {
    if (rgbTexture) sdl.SDL_DestroyTexture(rgbTexture);
    rgbTexture = sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
    if (!rgbTexture) return;
    rgbWidth = width;
    rgbHeight = height;
    sdl.SDL_SetWindowSize(window, 2 * width, 2 * height);
  }
  sdl.SDL_UpdateTexture(rgbTexture, nullptr, rgb.data(), 3 * width);
  sdl.SDL_RenderClear(renderer);
  sdl.SDL_RenderCopy(renderer, rgbTexture, nullptr, nullptr);
  sdl.SDL_RenderPresent(renderer);
}

void windowPollKeys(std::deque<uint8_t>& keys, int waitMilliseconds) {
  if (!window) {
    push(keys, 27);
    return;
  }
  SDL_Event event;
  bool got = waitMilliseconds > 0 ? sdl.SDL_WaitEventTimeout(&event, waitMilliseconds) != 0
                                  : sdl.SDL_PollEvent(&event) != 0;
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
          sdl.SDL_RenderClear(renderer);
          sdl.SDL_RenderCopy(renderer, rgbTexture ? rgbTexture : texture, nullptr, nullptr);
          sdl.SDL_RenderPresent(renderer);
        }
        break;
      default: break;
    }
    got = sdl.SDL_PollEvent(&event) != 0;
  }
}

}  // namespace platform
