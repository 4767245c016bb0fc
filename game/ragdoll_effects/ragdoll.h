// The jointed physics ragdoll that the death scene builds on the copy that
// controls the dead player.
#pragma once

#include <array>
#include <cstddef>

#include "game/common/game.h"

namespace game {

// The parts in the order they are made.
enum class RagdollPart : size_t { kHead, kHat, kBody, kLegs1, kLegs1b, kLegs2, kLegs3, kArm1, kArm2, kArm3, kArm4 };
inline constexpr size_t kRagdollParts = 11;

// The object a part is made of.
int32_t RagdollPartObject(RagdollPart part);

// Makes the parts around (x, y), right-facing or mirrored, the hat only when
// asked, and joins them: ten revolute joints (nine without the hat). Returns
// the part ids by RagdollPart, -1 for a part not made. In a room without a
// physics world the parts are made without bodies and the joint requests
// report the physics error and are skipped.
std::array<Value, kRagdollParts> BuildRagdoll(double x, double y, bool right, bool withHat);

}  // namespace game
