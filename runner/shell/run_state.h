// Process-wide run state shared by the entry, the main loop and the error
// reporter: the run flag, the pending new-room code and the quit request.
#pragma once

#include <cstdint>

// Pending change the main loop acts on after the current frame: -1 none, a
// room index, or one of the codes below.
inline constexpr int32_t kNewRoomNone = -1;
inline constexpr int32_t kNewRoomEndGame = -100;
inline constexpr int32_t kNewRoomRestart = -200;
inline constexpr int32_t kNewRoomLoad = -300;
inline constexpr int32_t kNewRoomQuit = -400;

// The main loop's state for the life of the process: it spans game restarts
// and a child game's return.
struct RunState {
  // The main loop runs while this is set.
  bool running = false;
  int32_t newRoom = kNewRoomNone;
};
extern RunState g_Run;

// Asks the main loop to end after the current pass (the event queue carries
// the request, so it is seen by the next message pump).
void Runner_PostQuit();

// Drains the event queue; a quit request clears g_Run.running and leaves later
// events queued.
void ProcessMessages();

// Vertex data copied between buffers and vertex buffers has the same layout
// on this platform.
inline bool VertexData_NeedsConversion() { return false; }
