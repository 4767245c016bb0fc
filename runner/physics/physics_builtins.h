// The physics built-in routines of compiled scripts.
#pragma once

// Registers the physics group with the function table, in its fixed order.
void InitPhysicsFunctions();
