#include "runner/audio/audio_runner.h"

#include "runner/audio/audio.h"
#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_debug.h"
#include "runner/audio/audio_package.h"
#include "runner/audio/legacy_sound.h"

namespace {

const AudioServiceTable kTable = {.available = true,
                                  .tick = SoundTick,
                                  .stopAll = [] { Audio_StopAll(true); },
                                  .drawDebugView = AudioDebug_DrawOnOverlay,
                                  .drawSyncGroupView = Audio_DrawSyncDebugOnOverlay};

}  // namespace

const AudioServiceTable& Audio_ServiceTable() { return kTable; }

void Audio_StartGame(const package::Game& game) {
  LegacySound_FinishInit();
  Audio_LoadFromPackage(game);
  if (Audio_NewAudio()) {
    // The device was opened before the options were known.
    if (!Audio_Engine().initialised) Audio_Init();
    Audio_Prepare();
  } else {
    Sound_Prepare();
  }
}
