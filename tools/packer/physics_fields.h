// Physics settings of objects and rooms in the asset tree:
//
//   objects: "physics": { "shape": "circle" | "box" | "polygon", "points": [[x, y], ...],
//                         "density", "restitution", "friction", "linear_damping",
//                         "angular_damping", "group", "sensor", "awake", "kinematic" }
//   rooms:   "physics": { "gravity": [x, y], "pixels_to_metres": m }
#pragma once

#include <string>

#include "runner/package/package.h"

struct json_object;

namespace packer {

// Both throw PackError naming `file` and the field at fault.
package::ObjectPhysics ReadObjectPhysics(json_object* physics, const std::string& file);
void ReadRoomPhysics(json_object* physics, const std::string& file, package::Room& room);

}  // namespace packer
