// Registration of the sound group of built-ins (legacy sound_*, cd_*,
// MCI_command and audio_*), in the runner's fixed order.
#pragma once

#include <cstdint>

void InitSoundFunctions();
