// The runner's life cycle, top to bottom in one place: process entry,
// initialisation, the start-up sequence announced on the debug console, the
// main loop, shutdown, teardown in one fixed order, and restart with another
// game. Each function calls the subsystems' own steps directly, in order.
#pragma once

#include <string>
#include <vector>

// Registers every built-in group in order, writing the progress words on one
// debug line ("HighScore..Game.. ... Fini"). Their order fixes the indices
// of the built-in function table. The package header pass calls it.
void InitKSCFunctions();

// How the process's allocator keeps memory, set once at the program's entry
// before anything large is allocated (see lifecycle.cpp).
void Runner_TuneAllocator();
// The process's part of the entry, once: the terminate handler, the memory
// manager, the command line of the first run and its @-named files.
void Runner_StartProcess(int argc, char** argv);
// One run's start: the options of its command line, then Runner_Init and
// Runner_Startup. True when the game runs.
bool Runner_StartRun();
bool Runner_Init();
bool Runner_Startup();
// One pass of the main loop: a tick of the world, then the event pump.
void Runner_Frame();
void Runner_Shutdown();
void Runner_Teardown();
// Decides whether another game runs next; returns true (and sets the next
// command line) when it does.
bool Runner_PrepareRestart();
// The end of a run, after the teardown: every library's per-game state is
// started afresh by its one reset, so that the next game sees none of this
// one's (drawing's runs in the teardown, while the device still exists).
void Runner_ResetGameState();
// One run's end: the game's end (after a failed start too), shutdown,
// teardown, the restart decision and the run's game state freed and reset.
// True when another game runs next.
bool Runner_EndRun();

// The next run's command line (after Runner_PrepareRestart).
const std::vector<std::string>& Runner_CommandLine();
void Runner_SetCommandLine(const std::vector<std::string>& tokens);

// The whole process: runs games until no further game is asked for. Returns
// the process exit code.
int Runner_Main(int argc, char** argv);
