#include "runner/physics/physics_lifetime.h"

PhysicsGame g_PhysicsGame;

PhysicsGame::~PhysicsGame() {
  if (worlds.empty()) return;
  // Held from a pointer that is never freed, so the worlds stay reachable.
  // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): out of memory at exit ends the process either way
  static PhysicsRoomWorlds* left = new PhysicsRoomWorlds;
  left->merge(worlds);
}

void Physics_ResetGame() {
  g_PhysicsGame.worlds.clear();
  g_PhysicsGame.joints.DestroyAll();
  g_PhysicsGame.fixtures.DestroyAll();
  std::destroy_at(&g_PhysicsGame);
  std::construct_at(&g_PhysicsGame);
}
