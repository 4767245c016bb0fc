// Connects the runner's modules to the life cycle: every module of this build
// puts its start-up, registration, teardown and exit-flush routines into the
// slots start-up runs them from.
#pragma once

void Runner_InstallModules();
// The modules that need no window, device or game world: built-in groups,
// files, input, data structures, networking and their start-up and teardown.
void Runner_InstallRuntimeModules();
