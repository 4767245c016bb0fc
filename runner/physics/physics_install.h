// The physics subsystem at start-up: the table of what the runner asks of it,
// for the program to install (Physics_InstallServices).
#pragma once

#include "runner/shell/services/physics.h"

PhysicsInterface Physics_ServiceTable();
