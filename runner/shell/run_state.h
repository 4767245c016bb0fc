// Process-wide run state shared by the life cycle (runner/app/lifecycle.h),
// the main loop, the services and the error reporter: the run flag, the
// pending new-room code and the quit request, the next game asked for, the
// argument checking switch and the work that must reach the disk before a
// fatal error ends the process.
#pragma once

#include <cstdint>
#include <string>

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

// ---- the next game ----

// The game-launch request of the engine services: the game to run next, the
// save folder it uses, and the game to come back to (empty: none).
struct GameRequest {
  bool requested = false;
  std::string gamePath, saveFolder, returnPath;
};
void Runner_RequestGame(const std::string& gamePath, const std::string& saveFolder, const std::string& returnPath);
// True from a game-launch request until the next run starts.
bool Runner_GameRequested();
// The request, taken: Runner_GameRequested is false afterwards.
GameRequest Runner_TakeGameRequest();

// True until the first run has ended.
bool Runner_FirstRun();
void Runner_EndFirstRun();

// ---- argument checking ----

// Argument checking (on by default): switching it rebinds the built-ins that
// have a checking and a non-checking form (ds_grid_set/get, the vertex
// writers).
void Runner_SetArgumentChecking(bool on);
bool Runner_ArgumentChecking();

// ---- the end of the process ----

// Work that must reach the disk before the process ends on a fatal error
// (INI files, high scores). Run by Runner_ExitProcess.
void Runner_AddExitFlush(void (*fn)());
// Ends the process after the exit flushes.
[[noreturn]] void Runner_ExitProcess(int code);
