// Connects the runner to the graphics layer: the device's start and end for
// the life cycle, the start-up splash, the device services the libraries
// below call through the graphics table, and the window's events that go up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct GraphicsLife;
struct GraphicsWindowInput;
namespace package {
struct Options;
}

// The display mode a package's options ask for at start-up: the colour depth,
// resolution and frequency codes translated, -1 for a code that names no
// value (that setting stays as it is). `asked` is false when the options ask
// for no change of mode.
struct DisplayModeRequest {
  bool asked = false;
  int32_t width = -1, height = -1, frequency = -1, bits = -1;
};
DisplayModeRequest Runner_DisplayModeRequest(const package::Options& options);

// Starts the device for the game window; false with a reason. Headless runs
// use the recording device (every draw is run and recorded, nothing is
// shown); other runs open an OpenGL window.
bool Runner_InitGraphics(int width, int height, uint32_t headerFlags, std::string* error);
// Ends the device and destroys the game window.
void Runner_ShutdownGraphics();

// The device's services for the graphics table: frames, dialogs, the
// window's pending size and reset, and draw_highscore's text.
GraphicsLife Runner_GraphicsLife();
// The window's events that go up to the program: the controller rescan,
// game end and the full-screen switch. The pause event is left to the
// caller.
GraphicsWindowInput Runner_WindowInput();

// The runner's event pump: the game window's events (or the bare event queue
// when there is no window) and synthesised key events. True on a quit request.
bool Runner_PumpWindowEvents();

// ---- the start-up splash ----

// The splash image of the game folder (splash.png), drawn over five frames
// in a window of that size; nothing when there is none.
void Runner_ShowSplash(int windowWidth, int windowHeight);
// The splash quad for a window of w x h and an image of iw x ih: it fills the
// window keeping the image's aspect ratio.
struct SplashQuad {
  float x0, y0, x1, y1;
};
SplashQuad Splash_Quad(int w, int h, int iw, int ih);
// A texture from a PNG file's bytes, its handle >= 0 and its size; -1 (and
// nothing kept) when the bytes are not a whole PNG image.
int Splash_ImageTexture(const uint8_t* data, size_t length, int* width, int* height);
void Splash_FreeImageTexture(int handle);
// One textured quad (colour white, depth 1, the whole texture) in window
// pixels under an orthographic projection of the window.
void Splash_DrawWindowQuad(int texture, float x0, float y0, float x1, float y1, int windowWidth, int windowHeight);
