#include "runner/audio/legacy_sound.h"

#include "runner/audio/audio.h"
#include "runner/audio/audio_device.h"

namespace {
bool g_deviceOpen = false;
}

void LegacySound_Init() {
  if (Audio_Disabled()) {
    Audio_Init();
    return;
  }
  g_deviceOpen = AudioDevice_Open();
  Audio_Init();
}

void LegacySound_Quit() {
  if (Audio_Disabled() || !g_deviceOpen) return;
  Audio_Quit();
  AudioDevice_Close();
  g_deviceOpen = false;
}

void LegacySound_Tick() {}
