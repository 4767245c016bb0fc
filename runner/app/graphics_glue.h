// Connects the runner shell to the graphics layer: the device services the
// start-up sequence calls, the game window, and the window's events reaching
// the input module.
#pragma once

struct ProgramInterface;

// Installs the graphics services and the window's input routing, and puts the
// window's event pump into the program's table. Headless runs use the
// recording device (every draw is run and recorded, nothing is shown); other
// runs open an OpenGL window.
void Runner_InstallGraphics(ProgramInterface& program);

// The runner's event pump: the game window's events (or the bare event queue
// when there is no window) and synthesised key events. True on a quit request.
bool Runner_PumpWindowEvents();
