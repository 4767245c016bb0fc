/*
 * Reads the "physics" JSON objects of objects and rooms into the package's own structures. Small
 * helpers fetch a key, fall back to a default when it is missing, and check its type before
 * converting it. The first bad field ends the reading with a PackError that gives its dotted path.
 * The JSON values are only borrowed, so nothing is released here.
 */
#include "tools/packer/physics_fields.h"

#include <json-c/json.h>

#include <map>

#include "tools/packer/asset_tree.h"

namespace packer {
namespace {

// Never returns, so code after a failed check can rely on what was checked.
[[noreturn]] void Fail(const std::string& file, const std::string& field, const std::string& message) {
  throw PackError{file, field, message};
}

// A key set to JSON null gives nullptr just as a missing key does, so optional fields then take
// their default.
json_object* Get(json_object* obj, const char* key) {
  json_object* v = nullptr;
  return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
}

// json-c parses 1 as an integer and 1.0 as a double; both count as numbers here.
bool IsNumber(json_object* v) {
  return json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double);
}

float Num(json_object* obj, const char* key, float def, const std::string& file, const std::string& prefix) {
  json_object* v = Get(obj, key);
  if (!v) return def;
  if (!IsNumber(v)) Fail(file, prefix + key, "expected a number");
  return float(json_object_get_double(v));
}

bool Flag(json_object* obj, const char* key, bool def, const std::string& file, const std::string& prefix) {
  json_object* v = Get(obj, key);
  if (!v) return def;
  if (!json_object_is_type(v, json_type_boolean)) Fail(file, prefix + key, "expected true or false");
  return json_object_get_boolean(v);
}

}  // namespace

package::ObjectPhysics ReadObjectPhysics(json_object* physics, const std::string& file) {
  const std::string p = "physics.";
  if (!json_object_is_type(physics, json_type_object)) Fail(file, "physics", "expected an object");
  package::ObjectPhysics o;
  // There is no key for this: having a physics object at all switches physics on.
  o.enabled = true;
  // The numbers are stored as the shape and decide the point counts checked at the end.
  static const std::map<std::string, int32_t> kShapes = {{"circle", 0}, {"box", 1}, {"polygon", 2}};
  json_object* shape = Get(physics, "shape");
  if (!shape || !json_object_is_type(shape, json_type_string) || !kShapes.contains(json_object_get_string(shape)))
    Fail(file, p + "shape", R"(expected "circle", "box" or "polygon")");
  o.shape = kShapes.at(json_object_get_string(shape));
  o.sensor = Flag(physics, "sensor", false, file, p);
  o.awake = Flag(physics, "awake", true, file, p);
  o.kinematic = Flag(physics, "kinematic", false, file, p);
  // Passing the field's own initial value as the default leaves it unchanged when the key is
  // missing.
  o.density = Num(physics, "density", o.density, file, p);
  o.restitution = Num(physics, "restitution", o.restitution, file, p);
  o.friction = Num(physics, "friction", o.friction, file, p);
  o.linearDamping = Num(physics, "linear_damping", o.linearDamping, file, p);
  o.angularDamping = Num(physics, "angular_damping", o.angularDamping, file, p);
  json_object* group = Get(physics, "group");
  // Only JSON integers pass: 1.5 is refused, and so is 1.0, which parses as a double.
  if (group && !json_object_is_type(group, json_type_int)) Fail(file, p + "group", "expected a whole number");
  o.group = group ? json_object_get_int(group) : 0;
  json_object* points = Get(physics, "points");
  if (!points || !json_object_is_type(points, json_type_array)) Fail(file, p + "points", "expected a list of points");
  for (size_t i = 0; i < json_object_array_length(points); ++i) {
    json_object* pt = json_object_array_get_idx(points, i);
    const std::string field = p + "points[" + std::to_string(i) + "]";
    // The array test comes first because the length and the elements may only be asked of an
    // array; a null entry fails there too.
    if (!json_object_is_type(pt, json_type_array) || json_object_array_length(pt) != 2 ||
        !IsNumber(json_object_array_get_idx(pt, 0)) || !IsNumber(json_object_array_get_idx(pt, 1)))
      Fail(file, field, "expected [x, y]");
    o.points.push_back({float(json_object_get_double(json_object_array_get_idx(pt, 0))),
                        float(json_object_get_double(json_object_array_get_idx(pt, 1)))});
  }
  // A polygon takes 3 points or more, a circle exactly 2 and a box exactly 4.
  const size_t need = o.shape == 2 ? 3 : 2;
  if (o.points.size() < need || (o.shape == 0 && o.points.size() != 2))
    Fail(file, p + "points", o.shape == 2 ? "a polygon needs at least 3 points" : "a circle is given by 2 points");
  if (o.shape == 1 && o.points.size() != 4) Fail(file, p + "points", "a box is given by its 4 corners");
  return o;
}

// Writes into the room as it reads, so fields set before a failure stay set.
void ReadRoomPhysics(json_object* physics, const std::string& file, package::Room& room) {
  if (!json_object_is_type(physics, json_type_object)) Fail(file, "physics", "expected an object");
  room.physics = true;
  json_object* g = Get(physics, "gravity");
  // Without gravity the room keeps the values it came with.
  if (g) {
    if (!json_object_is_type(g, json_type_array) || json_object_array_length(g) != 2 ||
        !IsNumber(json_object_array_get_idx(g, 0)) || !IsNumber(json_object_array_get_idx(g, 1)))
      Fail(file, "physics.gravity", "expected [x, y]");
    room.gravityX = float(json_object_get_double(json_object_array_get_idx(g, 0)));
    room.gravityY = float(json_object_get_double(json_object_array_get_idx(g, 1)));
  }
  room.pixelsToMetres = Num(physics, "pixels_to_metres", room.pixelsToMetres, file, "physics.");
  // Written as a negation so that NaN is refused along with 0 and negative values.
  if (!(room.pixelsToMetres > 0)) Fail(file, "physics.pixels_to_metres", "must be above 0");
}

}  // namespace packer
