// How the runner drives the sound systems.
//
// Start-up starts opening the device early, on a thread of its own
// (LegacySound_StartInit, legacy_sound.h), before the package is read; once
// the package's chunks are in, the loader calls Audio_StartGame, which waits
// for the device, hands the sounds to the system the options select, starts
// the engine and prepares the sounds of group 0. Every frame the
// service table's tick runs SoundTick; shutdown and teardown close the device
// and free the legacy sound list. -noaudio is passed with Audio_SetDisabled
// before anything else.
#pragma once

#include "runner/shell/services/audio.h"

namespace package {
struct Game;
}

// The table the program installs with Audio_InstallServices.
const AudioServiceTable& Audio_ServiceTable();

void Audio_StartGame(const package::Game& game);
