// The elf raiders: sizes shared by the doorway manager, the spawner and the
// runner, and the runner's three movement operations on one elf's working
// position (they act on the running instance, the runner, whose variables
// hold the one set of jump and fall state every broken-in elf shares).
#pragma once

#include "game/common/game.h"

namespace game::elves {

// Paper sections per doorway, numbered 1 to 5.
constexpr int32_t kSections = 5;
// A new elf stands this far right of its doorway's x and this far above its y.
constexpr double kElfOffsetX = 40;
constexpr double kElfAboveDoorway = 67;

// Starts the jump of a jump point's type (1, 2 right; -1, -2 left); any other
// type starts nothing.
void JumpStart(const Value& type, double x);
// One frame of rising or falling against the tile map.
void VerticalStep(double x, double& y);
// One frame of walking toward pp_x, stepping up ledges.
void HorizontalStep(double& x, double& y);

}  // namespace game::elves
