// Connects the runner shell to the graphics layer: the device services the
// start-up sequence calls, the game window, and the window's events reaching
// the input module.
#pragma once

struct GraphicsLife;
struct GraphicsWindowInput;
struct ProgramInterface;

// The device's life cycle for the graphics table. Headless runs use the
// recording device (every draw is run and recorded, nothing is shown); other
// runs open an OpenGL window.
GraphicsLife Runner_GraphicsLife();
// The window's events that go up to the program: the controller rescan,
// game end and the full-screen switch. The pause event is left to the
// caller.
GraphicsWindowInput Runner_WindowInput();
// Puts the window's event pump and the quit request into the program's table.
void Runner_InstallGraphics(ProgramInterface& program);

// The runner's event pump: the game window's events (or the bare event queue
// when there is no window) and synthesised key events. True on a quit request.
bool Runner_PumpWindowEvents();
