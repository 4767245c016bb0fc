// The legacy sound system (sound_* built-ins) and the device object that
// opens and closes OpenAL for both sound systems.
#pragma once

#include <cstdint>
#include <string>

// Start (both systems): opens the device, empties the legacy play list, then
// starts the engine (Audio_Init).
void LegacySound_Init();
// Shutdown (both systems): Audio_Quit, then the device is closed.
void LegacySound_Quit();
// The legacy device's part of the frame's sound update.
void LegacySound_Tick();
