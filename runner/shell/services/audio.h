// The one table through which the libraries below the audio engine (the
// shell's start-up and shutdown, the world's frame) reach it and the legacy
// sound system; the program installs it once. Without it there is no sound
// hardware: start-up and shutdown have nothing to do and the sound tick is
// empty.
#pragma once

struct AudioServiceTable {
  bool available;
  void (*legacyInitModule)();  // Runner_Init
  void (*legacyQuit)();        // Runner_Shutdown
  void (*freeAll)();           // Runner_Teardown
  void (*tick)();              // once per frame (the world's frame)
};

const AudioServiceTable& AudioServices();
void Audio_InstallServices(const AudioServiceTable* table);
