// What the runner shell needs from the physics subsystem. Without an
// installed table there is no physics library, so there is no assertion
// handler to install and the request is only logged.
#pragma once

struct PhysicsServiceTable {
  bool available;
  void (*installAssertHandler)();
};

const PhysicsServiceTable& PhysicsServices();
void Physics_InstallServices(const PhysicsServiceTable* table);
