// Connects the runner's modules to the life cycle: every module of this build
// puts its start-up, registration, teardown and exit-flush routines into the
// slots start-up runs them from.
#pragma once

void Runner_InstallModules();
