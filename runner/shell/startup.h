// The runner's life cycle: process entry, initialisation, the start-up
// sequence announced on the debug console, the main loop, shutdown, teardown
// in one fixed order, and restart with another game.
#pragma once

#include <string>
#include <vector>

#include "runner/shell/program.h"

// Registers every group in order, writing the progress words on one debug
// line ("HighScore..Game.. ... Fini"); groups not in this build register
// nothing and are named on one further debug line.
void InitKSCFunctions();

bool Runner_Init();
bool Runner_Startup();
bool DoTheWork();
void Runner_Shutdown();
void Runner_Teardown();
// Decides whether another game runs next; returns true (and sets the next
// command line) when it does.
bool Runner_PrepareRestart();

// Called by the world's run start: resets the frame pacing and starts the
// profiler when -profiledump asked for it.
void Run_StartTiming();

// Argument checking (on by default): switching it rebinds the built-ins that
// have a checking and a non-checking form (ds_grid_set/get, the vertex
// writers).
void Runner_SetArgumentChecking(bool on);
bool Runner_ArgumentChecking();

// The game-launch request of the engine services: the game to run next, the
// save folder it uses, and the game to come back to (empty: none).
void Runner_RequestGame(const std::string& gamePath, const std::string& saveFolder, const std::string& returnPath);
// True from a game-launch request until the next run starts.
bool Runner_GameRequested();
// The next run's command line (after Runner_PrepareRestart).
const std::vector<std::string>& Runner_CommandLine();
void Runner_SetCommandLine(const std::vector<std::string>& tokens);
// True until the first run has ended.
bool Runner_FirstRun();

// Work that must reach the disk before the process ends on a fatal error
// (INI files, high scores). Run by Runner_ExitProcess.
void Runner_AddExitFlush(void (*fn)());
// Ends the process after the exit flushes.
[[noreturn]] void Runner_ExitProcess(int code);

// The splash quad for a window of w x h and an image of iw x ih: it fills the
// window keeping the image's aspect ratio.
struct SplashQuad {
  float x0, y0, x1, y1;
};
SplashQuad Splash_Quad(int w, int h, int iw, int ih);

// The whole process: runs games until no further game is asked for. Returns
// the process exit code.
int Runner_Main(int argc, char** argv);
