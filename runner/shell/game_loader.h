// What start-up needs from the game package reader and the game itself, as
// entries of the program's table (program.h). Without a loader there is no
// package to read and start-up says so.
#pragma once

#include <cstdint>
#include <string>

// What the package header pass tells start-up.
struct GameHeaderInfo {
  int windowWidth = 800;
  int windowHeight = 480;
  uint32_t infoFlags = 2;
  std::string displayName;  // window caption
  std::string gameName;     // save-folder name
  bool roamingSaveArea = false;  // header flag 0x2000
};

struct GameLoaderTable {
  // Finds and reads the package named by the game path (or stored in the
  // program); false when there is none (it has reported why).
  bool (*load)(const std::string& gamePath);
  // The header pass; it registers the built-in groups (InitKSCFunctions).
  bool (*readHeader)(GameHeaderInfo* header);
  // The full chunk pass and the game's preparation.
  bool (*loadGameData)();
  bool (*prepareGame)();
  // Frees the run's game state (captions, game path, queued load, globals).
  void (*freeGameState)();
};


// The main loop of the world: one tick, the start of the run, and the end of
// the game.
struct RunLoopTable {
  void (*runStart)();  // starts pacing and the profiler, enters the first room
  void (*tick)();
  void (*endGame)();
};
