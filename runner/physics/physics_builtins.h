// The physics built-in routines of compiled scripts.
#pragma once

// Registers the physics group with the function table, in its fixed order
// (the particle built-ins last).
void InitPhysicsFunctions();
// The particle built-ins alone; InitPhysicsFunctions registers them.
void InitPhysicsParticleFunctions();
