// The ragdoll copies' pose as it travels between the copies of the game.
#pragma once

#include <vector>

#include "game/common/game.h"
#include "game/net_core/dispatch.h"

namespace game {

// The eleven angles of a pose in the order they travel: body, head, the
// near arm (upper, lower), the far arm, the near leg, the far leg, the hat.
inline constexpr v::Instance kPoseAngles[] = {v::body_angle, v::head_angle, v::arm1_angle, v::arm2_angle,
                                              v::arm3_angle, v::arm4_angle, v::leg1_angle, v::leg2_angle,
                                              v::leg3_angle, v::leg4_angle, v::hat_angle};

// Writes a received pose into a copy: the body joint, and the angles (wire
// values, in 2-degree steps) unless `angles` is null. The hat angle is taken
// only when it was sent and the copy has a hat; otherwise it is 0.
void ApplyPose(const Value& copy, const Value& x, const Value& y, const std::vector<Value>* angles, bool hatSent);
// Logs the first pose a ragdoll copy receives from another copy of the game.
void ReportPose(const Value& copy);

}  // namespace game
