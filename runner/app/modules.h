// Connects the runner's modules to the life cycle: every module of this build
// puts its start-up, registration and teardown routines into the program's
// table (with the package loader), which is then installed once, and adds its
// exit flushes.
#pragma once

struct CoreHostInterface;
struct ProgramInterface;

void Runner_InstallModules();
// The modules that need no window, device or game world: built-in groups,
// files, input, data structures, networking and their start-up and teardown,
// put into `program`, and their built-in variables (fps, the keyboard and
// mouse, the folders) put into `core` (the caller installs both).
void Runner_InstallRuntimeModules(ProgramInterface& program, CoreHostInterface& core);
