// Installs the physics subsystem into the world (start-up).
#pragma once

void Physics_InstallIntoWorld();
