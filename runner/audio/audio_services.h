// The audio engine's entries over the runner's binary buffers, data-structure
// maps and asynchronous event list. The program adds the room speed and the
// error reporter and installs the whole table once (AudioHost_Install).
#pragma once

#include "runner/audio/audio_host.h"

AudioHost Audio_RunnerHost();
