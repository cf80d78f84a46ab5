// The preview window behind the video and keyboard layers (SDL2 when built with it). There is one
// window, the machine's screen, so its state is a global of this layer.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>

namespace platform {

// Opens (or shows again) the window; false with a reason when it cannot be opened, also when
// no display is named or the window would show nowhere (SDL2's offscreen and dummy drivers).
bool windowOpen(std::string& reason);

// Hides the window and lets its resources go.
void windowClose();

// Draws the 320 x 200 screen through the DAC (triples of 6-bit components) into the window.
void windowPresent(const uint8_t* memory, const uint8_t* dac);

// Draws a picture of 8-bit R G B (rows top first) into the window, which takes on twice its
// size; for screens other than the 320 x 200 one (sixrun's 560 x 384). A picture of fewer than
// width * height triples is not drawn.
void windowPresentRgb(std::span<const uint8_t> rgb, int width, int height);

// Turns window events into key bytes appended to keys (an extended key as 0 and its scan code).
// Waits up to waitMilliseconds for an event. Closing the window reads as Esc.
void windowPollKeys(std::deque<uint8_t>& keys, int waitMilliseconds);

}  // namespace platform
