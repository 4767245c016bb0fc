// The one table through which the libraries below the audio engine (the
// world's frame, the draw library's debug overlay) reach it and the legacy
// sound system; the program installs it once (the life cycle above calls
// the audio engine itself). Without it there is no sound hardware: the sound
// tick is empty and the overlay has no audio views.
#pragma once

struct AudioServiceTable {
  bool available;
  void (*tick)();     // once per frame (the world's frame)
  void (*stopAll)();  // every playing sound stops (the game's end)
  // The debug overlay's audio views, drawn by the overlay inside its own
  // drawing: the playing voices (overlay flag 16) and the sync group that
  // audio_sync_group_debug chose (flag 32). Null: no view.
  void (*drawDebugView)();
  void (*drawSyncGroupView)();
};

const AudioServiceTable& AudioServices();
void Audio_InstallServices(const AudioServiceTable* table);
