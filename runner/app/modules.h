// Connects the runner's modules to one another: every boundary table a
// library below the program declares (the core's host, the interpreter,
// graphics, audio, physics, integrations, networking, the data poster, pad
// events) is filled and installed once, with the exit flushes. The life cycle
// (lifecycle.h) then calls each module's steps itself.
#pragma once

void Runner_InstallModules();
