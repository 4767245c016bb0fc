// Connects the audio engine to the runner's binary buffers, data-structure
// maps and asynchronous event list. The runner shell calls this once at
// start-up; the room speed, the error reporter and the debug overlay's flag
// word are installed by their own subsystems through AudioHost_Install.
#pragma once

void Audio_InstallRunnerServices();
