// What the runner shell needs from the audio engine and the legacy sound
// system, installed by the program. Without them there is no sound hardware:
// start-up and shutdown have nothing to do and the sound tick is empty.
#pragma once

struct AudioServiceTable {
  bool available;
  void (*legacyInitModule)();  // Runner_Init
  void (*legacyQuit)();        // Runner_Shutdown
  void (*freeAll)();           // Runner_Teardown
  void (*tick)();              // once per frame
};

const AudioServiceTable& AudioServices();
void Audio_InstallServices(const AudioServiceTable* table);
