// The one table through which the libraries below the audio engine (the
// shell's start-up and shutdown, the world's frame, the draw library's debug
// overlay) reach it and the legacy sound system; the program installs it
// once. Without it there is no sound hardware: start-up and shutdown have
// nothing to do, the sound tick is empty and the overlay has no audio views.
#pragma once

struct AudioServiceTable {
  bool available;
  void (*legacyInitModule)();  // Runner_Init
  void (*legacyQuit)();        // Runner_Shutdown
  void (*freeAll)();           // Runner_Teardown
  void (*tick)();              // once per frame (the world's frame)
  // The debug overlay's audio views, drawn by the overlay inside its own
  // drawing: the playing voices (overlay flag 16) and the sync group that
  // audio_sync_group_debug chose (flag 32). Null: no view.
  void (*drawDebugView)();
  void (*drawSyncGroupView)();
};

const AudioServiceTable& AudioServices();
void Audio_InstallServices(const AudioServiceTable* table);
