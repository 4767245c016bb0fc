// Skeleton data from JSON: bones, slots, skins and their attachments,
// events and animations with their timelines.
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "runner/draw/skeleton_kit.h"

namespace skel {

namespace {

// Turns JSON text into a SkeletonData and evaluates the curves, timelines and attachments held in
// it. ReadSkeletonJson parses the text and gives the tree to a JsonReader, which fills the data
// section by section, each later section looking up names that earlier ones defined. Content that
// breaks a rule is thrown by Fail and comes back to the caller as an error text and a null result.
// The timelines refer to bones and slots by index, and Animation::Apply runs them to blend keyed
// values into a Skeleton's pose. The vertex methods of Attachment then carry local points through
// the posed bones into world positions.
constexpr int kMaxJsonDepth = 32;
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

// Carries the error text from any depth of the reader up to ReadSkeletonJson, which catches it, so
// the functions between need no error returns.
struct Malformed {
  std::string what;
};
// Does not return, so the code after a failed check may rely on the check having passed.
[[noreturn]] void Fail(const std::string& what) { throw Malformed{what}; }

// ---- json access ----
json_object* Field(json_object* o, const char* key) {
  // json-c holds a JSON null as a null pointer, so a key set to null looks the same here as a
  // missing key and the readers below use their fallback for both.
  json_object* v = nullptr;
  return json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// The type is tested because json_object_get_double also converts texts and booleans; "12" in
// quotes is refused rather than read as 12.
bool IsNumber(json_object* v) {
  return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
}

// Gives the fallback for an absent key but fails on a wrong type, so a mistyped value is never
// silently replaced.
float Num(json_object* o, const char* key, float fallback, const std::string& where) {
  json_object* v = Field(o, key);
  if (!v) return fallback;
  if (!IsNumber(v)) Fail(where + ": \"" + key + "\" is not a number");
  const double d = json_object_get_double(v);
  // Checked as a double before narrowing. The bound of 1e9 also fits an int32_t, which the casts
  // of event "int" values depend on.
  if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(where + ": \"" + key + "\" is out of range");
  return static_cast<float>(d);
}

std::string Str(json_object* o, const char* key, const std::string& fallback, const std::string& where) {
  json_object* v = Field(o, key);
  if (!v) return fallback;
  if (!json_object_is_type(v, json_type_string)) Fail(where + ": \"" + key + "\" is not a text");
  // Built from pointer and length, so a text with an embedded zero character keeps its full
  // length.
  return std::string(json_object_get_string(v), static_cast<size_t>(json_object_get_string_len(v)));
}

// Null means the key is absent, which callers treat as an empty section; a value of another type
// fails here, so a non-null result can be walked as an object.
json_object* Obj(json_object* o, const char* key, const std::string& where) {
  json_object* v = Field(o, key);
  if (v && !json_object_is_type(v, json_type_object)) Fail(where + ": \"" + key + "\" is not an object");
  return v;
}

json_object* Arr(json_object* o, const char* key, const std::string& where) {
  json_object* v = Field(o, key);
  if (v && !json_object_is_type(v, json_type_array)) Fail(where + ": \"" + key + "\" is not a list");
  return v;
}

// Calls fn(item, at) for each object in the list, in list order, where `at` is a path such as
// bones[2] for error texts. A null list counts as empty; an item that is not an object fails.
template <class Fn>
void EachItem(json_object* array, const std::string& where, Fn fn) {
  if (!array) return;
  if (!json_object_is_type(array, json_type_array)) Fail(where + " is not a list");
  const size_t n = json_object_array_length(array);
  for (size_t i = 0; i < n; ++i) {
    json_object* item = json_object_array_get_idx(array, i);
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!json_object_is_type(item, json_type_object)) Fail(at + " is not an object");
    fn(item, at);
  }
}

// Calls fn(name, value, at) for each member. Values may be objects or lists because timelines are
// lists while skins and bones are objects, so a callback that needs one of the two must check it
// or pass the value to a helper that does.
template <class Fn>
void EachMember(json_object* object, const std::string& where, Fn fn) {
  if (!object) return;
  if (!json_object_is_type(object, json_type_object)) Fail(where + " is not an object");
  json_object_object_foreach(object, key, value) {
    const std::string at = where + "." + key;
    if (!json_object_is_type(value, json_type_object) && !json_object_is_type(value, json_type_array))
      Fail(at + " is neither an object nor a list");
    fn(std::string(key), value, at);
  }
}

// Refuses unknown keys so that a feature the reader does not handle is reported instead of
// ignored. The argument must already be known to be an object, since the loop walks its members
// without testing the type.
void OnlyKeys(json_object* o, std::initializer_list<const char*> allowed, const std::string& where) {
  json_object_object_foreach(o, key, value) {
    (void)value;
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return std::string_view(k) == key; }))
      Fail(where + ": \"" + key + "\" is not supported");
  }
}

// Reads eight hex digits into four channels of 0..1; an absent colour is opaque white. For
// "ff8000ff" the pairs give 255, 128, 0 and 255, so the result is 1, about 0.502, 0 and 1.
void Colour(json_object* o, const char* key, float rgba[4], const std::string& where) {
  const std::string text = Str(o, key, "ffffffff", where);
  if (text.size() != 8) Fail(where + ": colour \"" + text + "\" is not rrggbbaa");
  for (int i = 0; i < 4; ++i) {
    unsigned v = 0;
    for (int k = 0; k < 2; ++k) {
      const char ch = text[static_cast<size_t>(i * 2 + k)];
      const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                        : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                 : -1;
      if (digit < 0) Fail(where + ": colour \"" + text + "\" is not rrggbbaa");
      // The first digit of a pair is the high one: "80" gives 8, then 8 * 16 + 0 = 128.
      v = v * 16 + static_cast<unsigned>(digit);
    }
    rgba[i] = static_cast<float>(v) / 255.0f;
  }
}

// Reads how a key moves towards the next one. Without a "curve" the result is a
// default-constructed Curve.
Curve ReadCurve(json_object* key, const std::string& where) {
  Curve c;
  json_object* v = Field(key, "curve");
  if (!v) return c;
  if (json_object_is_type(v, json_type_string)) {
    const std::string s = json_object_get_string(v);
    if (s == "stepped") c.kind = Curve::kStepped;
    else if (s != "linear") Fail(where + R"(: unknown curve ")" + s + "\"");
    return c;
  }
  if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 4)
    Fail(where + R"(: a curve is "linear", "stepped" or four numbers)");
  float p[4];
  for (size_t i = 0; i < 4; ++i) {
    json_object* n = json_object_array_get_idx(v, i);
    if (!IsNumber(n)) Fail(where + R"(: a curve is "linear", "stepped" or four numbers)");
    p[i] = static_cast<float>(json_object_get_double(n));
    if (!std::isfinite(p[i])) Fail(where + ": curve value out of range");
  }
  // Only the x values are limited. With both in 0..1, x never falls along the curve, which the
  // bisection in Curve::Apply needs to find a single answer. The y values may leave 0..1, which
  // lets a value overshoot its next key.
  if (p[0] < 0 || p[0] > 1 || p[2] < 0 || p[2] > 1) Fail(where + ": curve x values must lie in 0..1");
  c.kind = Curve::kBezier;
  c.cx1 = p[0], c.cy1 = p[1], c.cx2 = p[2], c.cy2 = p[3];
  return c;
}

// ---- timelines ----
// Keys in time order, each with N values and the curve to the next key.
template <size_t N>
struct Keys {
  // The three vectors run in parallel: index i is the same key in each, and only Add extends them.
  std::vector<float> times;
  std::vector<std::array<float, N>> values;
  std::vector<Curve> curves;

  void Add(json_object* key, float time, const std::array<float, N>& v, const std::string& where) {
    // At searches the times by bisection, so they must not decrease. Equal times are accepted, and
    // the later of two such keys is then the one in force.
    if (!times.empty() && time < times.back()) Fail(where + ": keys are not in time order");
    times.push_back(time);
    values.push_back(v);
    curves.push_back(ReadCurve(key, where));
  }
  // The values at `time`; false before the first key. Angles wrap the
  // difference between keys into -180..180 when `angles` is set.
  bool At(float time, std::array<float, N>& out, bool angles = false) const {
    if (times.empty() || time < times.front()) return false;
    // upper_bound finds the first key after `time`, so one before it is the last key at or before
    // it. With keys at 0, 1 and 2 and time 1.5 it points at index 2 and i is 1. The test above
    // guarantees that at least one key qualifies, so the subtraction cannot go below zero.
    const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    // The last key holds its value for every later time and has no next key to read; a stepped key
    // holds until the next one.
    if (i + 1 >= times.size() || curves[i].kind == Curve::kStepped) {
      out = values[i];
      return true;
    }
    const float span = times[i + 1] - times[i];
    const float p = curves[i].Apply(span > 0 ? (time - times[i]) / span : 1.0f);
    for (size_t k = 0; k < N; ++k) {
      float delta = values[i + 1][k] - values[i][k];
      // Takes the shorter way round. From 10 to 350 degrees the delta is 340; floor(520 / 360) is
      // 1, so it becomes -20 and the bone turns back through 0. A delta of exactly 180 becomes
      // -180.
      if (angles) delta -= 360.0f * std::floor((delta + 180.0f) / 360.0f);
      out[k] = values[i][k] + delta * p;
    }
    return true;
  }
  // The times are in order, so the last is the greatest; it counts towards the animation's
  // duration.
  float Last() const { return times.empty() ? 0 : times.back(); }
};

// Brings an angle into -180 up to but not including 180, for example 270 to -90.
float WrapAngle(float a) { return a - 360.0f * std::floor((a + 180.0f) / 360.0f); }

// Moves one bone's rotation, position or scale. The kind decides which key list is used: keys1 for
// rotation, keys2 for the pairs of translation and scale; the other stays empty.
class BoneTimeline : public Timeline {
 public:
  enum Kind { kRotate, kTranslate, kScale };
  BoneTimeline(Kind kind, int32_t bone) : kind(kind), bone(bone) {}
  void Apply(Skeleton& s, float, float time, std::vector<FiredEvent>*, float alpha) const override {
    // The index was found in SkeletonData::bones, so the skeleton must keep its bones in the same
    // order as the data. The same holds for slots in the timelines below.
    Bone& b = s.bones[static_cast<size_t>(bone)];
    const BoneData& setup = *b.data;
    if (kind == kRotate) {
      std::array<float, 1> v;
      if (!keys1.At(time, v, true)) return;
      // The key is an offset from the setup rotation, and alpha says how far to go from the
      // current pose to that target. With setup 30, key 20, current 0 and alpha 0.5 the target is
      // 50 and the bone ends at 25. Wrapping the difference stops a blend from turning the long
      // way round.
      b.rotation += WrapAngle(setup.rotation + v[0] - b.rotation) * alpha;
      return;
    }
    std::array<float, 2> v;
    if (!keys2.At(time, v)) return;
    if (kind == kTranslate) {
      b.x += (setup.x + v[0] - b.x) * alpha;
      b.y += (setup.y + v[1] - b.y) * alpha;
    } else {
      // Scale keys multiply the setup scale where translation keys add to the setup position,
      // which is why a missing scale value is read as 1 and a missing translation as 0.
      b.scaleX += (setup.scaleX * v[0] - b.scaleX) * alpha;
      b.scaleY += (setup.scaleY * v[1] - b.scaleY) * alpha;
    }
  }
  float Duration() const override { return kind == kRotate ? keys1.Last() : keys2.Last(); }

  Kind kind;
  int32_t bone;
  Keys<1> keys1;
  Keys<2> keys2;
};

// Blends a slot's colour towards the keyed one. Unlike bone keys these are absolute, so the slot's
// setup colour plays no part once the first key is reached.
class ColourTimeline : public Timeline {
 public:
  explicit ColourTimeline(int32_t slot) : slot(slot) {}
  void Apply(Skeleton& s, float, float time, std::vector<FiredEvent>*, float alpha) const override {
    std::array<float, 4> v;
    if (!keys.At(time, v)) return;
    Slot& sl = s.slots[static_cast<size_t>(slot)];
    sl.r += (v[0] - sl.r) * alpha;
    sl.g += (v[1] - sl.g) * alpha;
    sl.b += (v[2] - sl.b) * alpha;
    sl.a += (v[3] - sl.a) * alpha;
  }
  float Duration() const override { return keys.Last(); }
  int32_t slot;
  Keys<4> keys;
};

// Switches what a slot shows. An attachment cannot be partly shown, so alpha is ignored and the
// key in force applies in full at any blend weight.
class AttachmentTimeline : public Timeline {
 public:
  explicit AttachmentTimeline(int32_t slot) : slot(slot) {}
  void Apply(Skeleton& s, float, float time, std::vector<FiredEvent>*, float) const override {
    if (times.empty() || time < times.front()) return;
    const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    // Only the name is stored, and it is looked up through the skeleton on each Apply, not when
    // the data is read.
    s.slots[static_cast<size_t>(slot)].attachment = names[i].empty() ? nullptr : s.GetAttachment(slot, names[i]);
  }
  float Duration() const override { return times.empty() ? 0 : times.back(); }
  int32_t slot;
  std::vector<float> times;
  std::vector<std::string> names;  // empty clears the slot
};

// Reports events passed since the previous step. It does not touch the skeleton, and a null
// `fired` turns it off.
class EventTimeline : public Timeline {
 public:
  void Apply(Skeleton&, float lastTime, float time, std::vector<FiredEvent>* fired, float) const override {
    if (!fired) return;
    if (lastTime > time) {  // wrapped round a loop: the rest of the cycle, then its start
      // For a loop of 1 second with events at 0 and 0.9, a step from 0.8 to 0.1 first fires 0.9.
      // Setting lastTime to -1 then lets the event at 0 fire too, since the lower bound is
      // exclusive.
      Fire(lastTime, 1e30f, fired);
      lastTime = -1;
    }
    Fire(lastTime, time, fired);
  }
  float Duration() const override { return events.empty() ? 0 : events.back().time; }
  // The range excludes `after` and includes `upTo`, so consecutive steps that share a boundary
  // fire an event on it once.
  void Fire(float after, float upTo, std::vector<FiredEvent>* fired) const {
    for (const FiredEvent& e : events)
      if (e.time > after && e.time <= upTo) fired->push_back(e);
  }
  std::vector<FiredEvent> events;
};

// ---- the reader ----
class JsonReader {
 public:
  // Keeps references to both arguments, so they must outlive the reader. The data should start
  // empty, as bones are checked against those already in it.
  JsonReader(const Atlas& atlas, SkeletonData& data) : m_atlas(atlas), m_data(data) {}

  void Read(json_object* root) {
    if (!json_object_is_type(root, json_type_object)) Fail("the skeleton data is not an object");
    OnlyKeys(root, {"skeleton", "bones", "slots", "skins", "events", "animations"}, "skeleton data");
    // The order of these calls matters: slots name bones, skins name slots and weigh vertices by
    // bone, and animations name bones, slots and events. Moving a section ahead of one it refers
    // to would make valid names fail as unknown.
    Bones(Arr(root, "bones", "skeleton data"));
    Slots(Arr(root, "slots", "skeleton data"));
    Skins(Obj(root, "skins", "skeleton data"));
    Events(Obj(root, "events", "skeleton data"));
    EachMember(Obj(root, "animations", "skeleton data"), "animations",
               [&](const std::string& name, json_object* a, const std::string& at) { AnimationOf(name, a, at); });
  }

 private:
  void Bones(json_object* bones) {
    // At least one bone is required, so the first one, the only one allowed to have no parent,
    // always exists.
    if (!bones || json_object_array_length(bones) == 0) Fail("the skeleton has no bones");
    EachItem(bones, "bones", [&](json_object* o, const std::string& at) {
      OnlyKeys(o, {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY", "color"}, at);
      BoneData b;
      b.name = Str(o, "name", "", at);
      if (b.name.empty()) Fail(at + ": a bone needs a name");
      if (m_data.FindBone(b.name) >= 0) Fail(at + ": bone \"" + b.name + "\" is defined twice");
      if (json_object* p = Field(o, "parent")) {
        const std::string parent = Str(o, "parent", "", at);
        (void)p;
        // Only bones already read can be found, so a parent's index is always lower than its
        // child's. This also rules out cycles and a bone that is its own parent.
        b.parent = m_data.FindBone(parent);
        if (b.parent < 0) Fail(at + ": parent bone \"" + parent + "\" is not defined before it");
      } else if (!m_data.bones.empty()) {
        Fail(at + ": only the first bone may have no parent");
      }
      b.length = Num(o, "length", 0, at);
      b.x = Num(o, "x", 0, at);
      b.y = Num(o, "y", 0, at);
      b.rotation = Num(o, "rotation", 0, at);
      b.scaleX = Num(o, "scaleX", 1, at);
      b.scaleY = Num(o, "scaleY", 1, at);
      m_data.bones.push_back(std::move(b));
    });
  }

  void Slots(json_object* slots) {
    EachItem(slots, "slots", [&](json_object* o, const std::string& at) {
      OnlyKeys(o, {"name", "bone", "color", "attachment", "blend"}, at);
      SlotData s;
      s.name = Str(o, "name", "", at);
      if (s.name.empty()) Fail(at + ": a slot needs a name");
      if (m_data.FindSlot(s.name) >= 0) Fail(at + ": slot \"" + s.name + "\" is defined twice");
      const std::string bone = Str(o, "bone", "", at);
      s.bone = m_data.FindBone(bone);
      if (s.bone < 0) Fail(at + ": unknown bone \"" + bone + "\"");
      float rgba[4];
      Colour(o, "color", rgba, at);
      s.r = rgba[0], s.g = rgba[1], s.b = rgba[2], s.a = rgba[3];
      // A null or missing attachment leaves the name empty, meaning the slot starts with nothing;
      // the check at the end of Skins passes over such slots.
      if (json_object* att = Field(o, "attachment"); att && !json_object_is_type(att, json_type_null))
        s.attachmentName = Str(o, "attachment", "", at);
      if (Str(o, "blend", "normal", at) != "normal") Fail(at + ": only the normal blend is supported");
      m_data.slots.push_back(std::move(s));
    });
  }

  // Reads three levels: skin name, slot name, attachment name. Each attachment is stored under its
  // slot index and the name of its member, which is the key Skin::Get looks for.
  void Skins(json_object* skins) {
    EachMember(skins, "skins", [&](const std::string& name, json_object* skin, const std::string& at) {
      if (m_data.FindSkin(name)) Fail(at + ": skin defined twice");
      auto s = std::make_unique<Skin>();
      s->name = name;
      EachMember(skin, at, [&](const std::string& slotName, json_object* slot, const std::string& slotAt) {
        const int32_t slotIndex = m_data.FindSlot(slotName);
        if (slotIndex < 0) Fail(slotAt + ": unknown slot");
        EachMember(slot, slotAt, [&](const std::string& attName, json_object* a, const std::string& aAt) {
          if (!json_object_is_type(a, json_type_object)) Fail(aAt + " is not an object");
          s->attachments[{slotIndex, attName}] = AttachmentOf(attName, a, aAt);
        });
      });
      m_data.skins.push_back(std::move(s));
    });
    // Stays null when no skin is called "default".
    m_data.defaultSkin = m_data.FindSkin("default");
    // Runs even when there are no skins, so a slot that names an attachment then fails. Any one
    // skin having it is enough, as another skin need not supply every slot.
    for (const SlotData& slot : m_data.slots) {
      if (slot.attachmentName.empty()) continue;
      const int32_t index = m_data.FindSlot(slot.name);
      const bool found = std::any_of(m_data.skins.begin(), m_data.skins.end(),
                                     [&](const auto& skin) { return skin->Get(index, slot.attachmentName); });
      if (!found) Fail("slot \"" + slot.name + "\": no skin has its attachment \"" + slot.attachmentName + "\"");
    }
  }

  // The attachment's own "name" defaults to its key in the skin, and "path", which picks the atlas
  // region, defaults to that name. An entry with neither therefore uses the region called like its
  // key.
  std::unique_ptr<Attachment> AttachmentOf(const std::string& name, json_object* o, const std::string& at) {
    auto a = std::make_unique<Attachment>();
    a->name = Str(o, "name", name, at);
    const std::string type = Str(o, "type", "region", at);
    if (type == "region") {
      OnlyKeys(o, {"type", "name", "path", "x", "y", "scaleX", "scaleY", "rotation", "width", "height", "color"}, at);
      a->kind = kRegion;
      a->path = Str(o, "path", a->name, at);
      a->x = Num(o, "x", 0, at);
      a->y = Num(o, "y", 0, at);
      a->scaleX = Num(o, "scaleX", 1, at);
      a->scaleY = Num(o, "scaleY", 1, at);
      a->rotation = Num(o, "rotation", 0, at);
      a->width = Num(o, "width", 32, at);
      a->height = Num(o, "height", 32, at);
      const AtlasRegion* region = m_atlas.FindRegion(a->path);
      if (!region) Fail(at + ": region \"" + a->path + "\" is not in the atlas");
      // SetRegion must come first: UpdateOffsets computes the corners from the region sizes and
      // offsets it copies.
      a->SetRegion(*region, m_atlas.PageOf(*region));
      a->UpdateOffsets();
    } else if (type == "boundingbox") {
      OnlyKeys(o, {"type", "name", "vertices", "color"}, at);
      a->kind = kBoundingBox;
      json_object* v = Arr(o, "vertices", at);
      const size_t n = v ? json_object_array_length(v) : 0;
      // Three corners of two numbers each make six, the smallest outline with an area; an odd
      // count would leave an x without its y.
      if (n < 6 || n % 2 != 0) Fail(at + ": a bounding box needs at least three x, y pairs");
      for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(v, i);
        if (!IsNumber(e) || !std::isfinite(json_object_get_double(e))) Fail(at + ": a vertex is not a number");
        a->vertices.push_back(static_cast<float>(json_object_get_double(e)));
      }
    } else if (type == "mesh" || type == "skinnedmesh") {
      OnlyKeys(o, {"type", "name", "path", "uvs", "triangles", "vertices", "hull", "edges", "width", "height", "color"},
               at);
      a->kind = type == "mesh" ? kMesh : kSkinnedMesh;
      a->path = Str(o, "path", a->name, at);
      const AtlasRegion* region = m_atlas.FindRegion(a->path);
      if (!region) Fail(at + ": region \"" + a->path + "\" is not in the atlas");
      a->texture = m_atlas.PageOf(*region).texture;
      const std::vector<float> uvs = Numbers(o, "uvs", at);
      if (uvs.empty() || uvs.size() % 2 != 0) Fail(at + ": a mesh needs u, v pairs");
      // Triangle indices are stored as uint16_t, whose highest value 65535 is the index of vertex
      // 65536.
      if (uvs.size() / 2 > 65536) Fail(at + ": a mesh has more than 65536 vertices");
      a->vertexCount = static_cast<int32_t>(uvs.size() / 2);
      for (size_t i = 0; i < uvs.size(); i += 2) {
        // Mesh coordinates are relative to the region, 0 to 1 across it, and are mapped once here
        // onto the page. With u 0.25 and u2 0.75, a value of 0.5 becomes 0.5.
        a->meshUvs.push_back(region->u + uvs[i] * (region->u2 - region->u));
        a->meshUvs.push_back(region->v + uvs[i + 1] * (region->v2 - region->v));
      }
      const std::vector<float> triangles = Numbers(o, "triangles", at);
      if (triangles.empty() || triangles.size() % 3 != 0 || triangles.size() > kMaxMeshIndices)
        Fail(at + ": a mesh needs whole triangles (at most " + std::to_string(kMaxMeshIndices / 3) + ")");
      for (float t : triangles) {
        // Indices arrive as floats, so whole numbers and the range are checked before the cast;
        // 2.5 or an index equal to the vertex count is refused.
        if (t < 0 || t >= static_cast<float>(a->vertexCount) || t != std::floor(t))
          Fail(at + ": a triangle names a vertex the mesh does not have");
        a->triangles.push_back(static_cast<uint16_t>(t));
      }
      a->vertices = Numbers(o, "vertices", at);
      if (a->kind == kMesh) {
        // MeshWorldVertices pairs position i with coordinate i, so both lists must have the same
        // length.
        if (a->vertices.size() != uvs.size()) Fail(at + ": a mesh needs an x, y pair for each u, v pair");
      } else {
        CheckWeights(*a, at);
      }
    } else {
      Fail(at + ": attachments of type \"" + type + "\" are not supported");
    }
    return a;
  }

  // A multiple of three, so the limit is exactly 21845 whole triangles.
  static constexpr size_t kMaxMeshIndices = 65535;

  // An absent list gives an empty result, leaving the caller to decide whether that is an error.
  std::vector<float> Numbers(json_object* o, const char* key, const std::string& at) {
    json_object* list = Arr(o, key, at);
    std::vector<float> out;
    const size_t n = list ? json_object_array_length(list) : 0;
    for (size_t i = 0; i < n; ++i) {
      json_object* e = json_object_array_get_idx(list, i);
      if (!IsNumber(e) || !std::isfinite(json_object_get_double(e)) || std::fabs(json_object_get_double(e)) > 1e9)
        Fail(at + ": \"" + key + "\" holds something that is not a number");
      out.push_back(static_cast<float>(json_object_get_double(e)));
    }
    return out;
  }

  // Skinned vertices: for each vertex a bone count, then that many (bone, x, y, weight).
  void CheckWeights(const Attachment& a, const std::string& at) {
    const std::vector<float>& w = a.vertices;
    size_t i = 0;
    for (int32_t v = 0; v < a.vertexCount; ++v) {
      if (i >= w.size()) Fail(at + ": fewer weighted vertices than u, v pairs");
      const float count = w[i++];
      if (count < 1 || count != std::floor(count) || count > static_cast<float>(m_data.bones.size()))
        Fail(at + ": a weighted vertex has a bad bone count");
      for (int32_t k = 0; k < static_cast<int32_t>(count); ++k, i += 4) {
        if (i + 4 > w.size()) Fail(at + ": a weighted vertex is cut short");
        if (w[i] < 0 || w[i] >= static_cast<float>(m_data.bones.size()) || w[i] != std::floor(w[i]))
          Fail(at + ": a weighted vertex names an unknown bone");
      }
    }
    // The walk must end exactly at the end of the list; numbers left over mean that the counts and
    // the coordinates disagree.
    if (i != w.size()) Fail(at + ": more weighted vertices than u, v pairs");
  }

  void Events(json_object* events) {
    EachMember(events, "events", [&](const std::string& name, json_object* o, const std::string& at) {
      // EachMember also lets lists through, while OnlyKeys needs an object.
      if (!json_object_is_type(o, json_type_object)) Fail(at + " is not an object");
      OnlyKeys(o, {"int", "float", "string"}, at);
      EventData e;
      e.name = name;
      e.intValue = static_cast<int32_t>(Num(o, "int", 0, at));
      e.floatValue = Num(o, "float", 0, at);
      e.stringValue = Str(o, "string", "", at);
      m_data.events.push_back(std::move(e));
    });
  }

  // Shared by the timeline kinds: reads each key's time, 0 if absent, refuses negative ones and
  // passes the key on. Time order is checked by the callers, against the keys they have already
  // stored.
  template <class Fn>
  void Frames(json_object* list, const std::string& at, Fn fn) {
    if (!json_object_is_type(list, json_type_array)) Fail(at + " is not a list of keys");
    EachItem(list, at, [&](json_object* key, const std::string& keyAt) {
      const float time = Num(key, "time", 0, keyAt);
      if (time < 0) Fail(keyAt + ": a key's time cannot be negative");
      fn(key, time, keyAt);
    });
  }

  void AnimationOf(const std::string& name, json_object* o, const std::string& at) {
    if (!json_object_is_type(o, json_type_object)) Fail(at + " is not an object");
    if (m_data.FindAnimation(name)) Fail(at + ": animation defined twice");
    OnlyKeys(o, {"bones", "slots", "events"}, at);
    auto anim = std::make_unique<Animation>();
    anim->name = name;
    EachMember(
        Obj(o, "bones", at), at + ".bones", [&](const std::string& boneName, json_object* b, const std::string& bAt) {
          const int32_t bone = m_data.FindBone(boneName);
          if (bone < 0) Fail(bAt + ": unknown bone");
          EachMember(b, bAt, [&](const std::string& kind, json_object* list, const std::string& tAt) {
            if (kind == "rotate") {
              auto t = std::make_unique<BoneTimeline>(BoneTimeline::kRotate, bone);
              Frames(list, tAt, [&](json_object* k, float time, const std::string& kAt) {
                // A key without an angle stands for the setup rotation, since the value is added
                // to it.
                t->keys1.Add(k, time, {Num(k, "angle", 0, kAt)}, kAt);
              });
              anim->timelines.push_back(std::move(t));
            } else if (kind == "translate" || kind == "scale") {
              const bool scale = kind == "scale";
              auto t = std::make_unique<BoneTimeline>(scale ? BoneTimeline::kScale : BoneTimeline::kTranslate, bone);
              Frames(list, tAt, [&](json_object* k, float time, const std::string& kAt) {
                t->keys2.Add(k, time, {Num(k, "x", scale ? 1.0f : 0.0f, kAt), Num(k, "y", scale ? 1.0f : 0.0f, kAt)},
                             kAt);
              });
              anim->timelines.push_back(std::move(t));
            } else {
              Fail(tAt + ": bone timelines of kind \"" + kind + "\" are not supported");
            }
          });
        });
    EachMember(Obj(o, "slots", at), at + ".slots",
               [&](const std::string& slotName, json_object* s, const std::string& sAt) {
                 const int32_t slot = m_data.FindSlot(slotName);
                 if (slot < 0) Fail(sAt + ": unknown slot");
                 EachMember(s, sAt, [&](const std::string& kind, json_object* list, const std::string& tAt) {
                   if (kind == "attachment") {
                     auto t = std::make_unique<AttachmentTimeline>(slot);
                     Frames(list, tAt, [&](json_object* k, float time, const std::string& kAt) {
                       if (!t->times.empty() && time < t->times.back()) Fail(kAt + ": keys are not in time order");
                       json_object* n = Field(k, "name");
                       t->times.push_back(time);
                       // A missing or null name is stored as an empty text, which Apply takes as
                       // clearing the slot.
                       t->names.push_back(n && !json_object_is_type(n, json_type_null) ? Str(k, "name", "", kAt) : "");
                     });
                     anim->timelines.push_back(std::move(t));
                   } else if (kind == "color") {
                     auto t = std::make_unique<ColourTimeline>(slot);
                     Frames(list, tAt, [&](json_object* k, float time, const std::string& kAt) {
                       std::array<float, 4> rgba;
                       Colour(k, "color", rgba.data(), kAt);
                       t->keys.Add(k, time, rgba, kAt);
                     });
                     anim->timelines.push_back(std::move(t));
                   } else {
                     Fail(tAt + ": slot timelines of kind \"" + kind + "\" are not supported");
                   }
                 });
               });
    if (json_object* events = Arr(o, "events", at)) {
      auto t = std::make_unique<EventTimeline>();
      Frames(events, at + ".events", [&](json_object* k, float time, const std::string& kAt) {
        // Fire does not need the order, but Duration takes the last event's time as the greatest.
        if (!t->events.empty() && time < t->events.back().time) Fail(kAt + ": keys are not in time order");
        const std::string name = Str(k, "name", "", kAt);
        const auto e = std::find_if(m_data.events.begin(), m_data.events.end(),
                                    [&](const EventData& d) { return d.name == name; });
        if (e == m_data.events.end()) Fail(kAt + ": unknown event \"" + name + "\"");
        // Stores the address of an element of m_data.events, so that vector must not grow once
        // animations are being read; Events has finished by then. Values that the key leaves out
        // come from the event's definition.
        t->events.push_back(FiredEvent{&*e, time,
                                       static_cast<int32_t>(Num(k, "int", static_cast<float>(e->intValue), kAt)),
                                       Num(k, "float", e->floatValue, kAt), Str(k, "string", e->stringValue, kAt)});
      });
      anim->timelines.push_back(std::move(t));
    }
    // The longest timeline sets the length, so shorter ones hold their last key until the
    // animation ends or loops.
    for (const auto& t : anim->timelines) anim->duration = std::max(anim->duration, t->Duration());
    m_data.animations.push_back(std::move(anim));
  }

  const Atlas& m_atlas;
  SkeletonData& m_data;
};

}  // namespace

// ---- curves ----
float Curve::Apply(float t) const {
  // Progress stays at 0, the value of the starting key, until the next key takes over.
  if (kind == kStepped) return 0;
  if (kind == kLinear) return t;
  // Find s with x(s) = t by bisection (x rises with s for control x in 0..1), then y(s).
  auto bez = [](float p1, float p2, float s) {
    const float r = 1 - s;
    // The cubic Bezier with its ends fixed at 0 and 1, so only the two middle control values are
    // needed. The same formula serves x and y.
    return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
  };
  float lo = 0, hi = 1;
  // Each pass halves the interval, so 30 passes leave it about 1e-9 wide, finer than a float can
  // tell apart near 1.
  for (int i = 0; i < 30; ++i) {
    const float mid = (lo + hi) / 2;
    (bez(cx1, cx2, mid) < t ? lo : hi) = mid;
  }
  return bez(cy1, cy2, (lo + hi) / 2);
}

// ---- attachments ----
void Attachment::SetRegion(const AtlasRegion& region, const AtlasPage& page) {
  texture = page.texture;
  // c0 bottom left, c1 top left, c2 top right, c3 bottom right; v grows downwards on the page.
  const float u[4] = {region.u, region.u, region.u2, region.u2};
  const float v[4] = {region.v2, region.v, region.v, region.v2};
  // This corner order must match the one UpdateOffsets uses for px and py, or the image would
  // appear turned or mirrored on its quad.
  for (int i = 0; i < 4; ++i) uvs[i * 2] = u[i], uvs[i * 2 + 1] = v[i];
  regionWidth = region.width;
  regionHeight = region.height;
  regionOriginalWidth = region.originalWidth;
  regionOriginalHeight = region.originalHeight;
  regionOffsetX = region.offsetX;
  regionOffsetY = region.offsetY;
}

void Attachment::UpdateOffsets() {
  // A region with no original size divides by 1 instead of 0.
  const float ow = regionOriginalWidth > 0 ? static_cast<float>(regionOriginalWidth) : 1.0f;
  const float oh = regionOriginalHeight > 0 ? static_cast<float>(regionOriginalHeight) : 1.0f;
  const float sx = width / ow * scaleX, sy = height / oh * scaleY;
  // The size describes the untrimmed image centred on the attachment's origin; the trimmed region
  // fills part of it. With width 32, original width 64, region width 60, offset 2 and scale 1, sx
  // is 0.5, x1 is -16 + 1 = -15 and x2 is -15 + 30 = 15.
  const float x1 = -width / 2 * scaleX + regionOffsetX * sx, y1 = -height / 2 * scaleY + regionOffsetY * sy;
  const float x2 = x1 + regionWidth * sx, y2 = y1 + regionHeight * sy;
  const float r = rotation * kDegRad, cs = std::cos(r), sn = std::sin(r);
  const float px[4] = {x1, x1, x2, x2}, py[4] = {y1, y2, y2, y1};
  for (int i = 0; i < 4; ++i) {
    // Turns the scaled corner about the attachment's origin first and then moves it, so x and y
    // are not affected by the rotation.
    offsets[i * 2] = px[i] * cs - py[i] * sn + x;
    offsets[i * 2 + 1] = px[i] * sn + py[i] * cs + y;
  }
}

// Uses the offsets stored by UpdateOffsets, so that must run again after a change of size,
// position, scale, rotation or region before new corners show up here.
void Attachment::RegionWorldVertices(const Bone& bone, float out[8]) const {
  for (int i = 0; i < 4; ++i) {
    const float lx = offsets[i * 2], ly = offsets[i * 2 + 1];
    out[i * 2] = bone.a * lx + bone.b * ly + bone.worldX;
    out[i * 2 + 1] = bone.c * lx + bone.d * ly + bone.worldY;
  }
}

void Attachment::BoxWorldVertices(const Bone& bone, std::vector<float>& out) const {
  // Replaces what `out` held, so a caller can reuse one vector for several boxes.
  out.resize(vertices.size());
  for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
    out[i] = bone.a * vertices[i] + bone.b * vertices[i + 1] + bone.worldX;
    out[i + 1] = bone.c * vertices[i] + bone.d * vertices[i + 1] + bone.worldY;
  }
}

void Attachment::MeshWorldVertices(const Skeleton& skeleton, const Bone& slotBone, std::vector<float>& out) const {
  // Sized from the vertex count and zeroed, so `out` has one x, y pair per texture coordinate pair
  // for either kind of mesh.
  out.assign(static_cast<size_t>(vertexCount) * 2, 0.0f);
  if (kind == kMesh) {
    for (size_t i = 0; i + 1 < vertices.size() && i + 1 < out.size(); i += 2) {
      out[i] = slotBone.a * vertices[i] + slotBone.b * vertices[i + 1] + slotBone.worldX;
      out[i + 1] = slotBone.c * vertices[i] + slotBone.d * vertices[i + 1] + slotBone.worldY;
    }
    return;
  }
  // The reader checked the layout and the bone indices against the data.
  size_t i = 0;
  for (size_t v = 0; v < out.size() && i < vertices.size(); v += 2) {
    const int32_t count = static_cast<int32_t>(vertices[i++]);
    float x = 0, y = 0;
    for (int32_t k = 0; k < count && i + 3 < vertices.size(); ++k, i += 4) {
      // Each influence holds the vertex position in that bone's own space, so slotBone is not used
      // for a skinned mesh. The world positions are summed by weight: 0.75 at x 10 and 0.25 at x
      // 20 give 12.5.
      const Bone& b = skeleton.bones[static_cast<size_t>(vertices[i])];
      const float vx = vertices[i + 1], vy = vertices[i + 2], weight = vertices[i + 3];
      x += (b.a * vx + b.b * vy + b.worldX) * weight;
      y += (b.c * vx + b.d * vy + b.worldY) * weight;
    }
    out[v] = x;
    out[v + 1] = y;
  }
}

// Null when this skin has no such attachment for the slot; it does not try another skin.
const Attachment* Skin::Get(int32_t slot, std::string_view name) const {
  const auto it = attachments.find(std::pair<int32_t, std::string>(slot, std::string(name)));
  return it == attachments.end() ? nullptr : it->second.get();
}

// ---- data lookups ----
int32_t SkeletonData::FindBone(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int32_t>(i);
  return -1;
}
int32_t SkeletonData::FindSlot(std::string_view name) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int32_t>(i);
  return -1;
}
const Skin* SkeletonData::FindSkin(std::string_view name) const {
  for (const auto& s : skins)
    if (s->name == name) return s.get();
  return nullptr;
}
const Animation* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& a : animations)
    if (a->name == name) return a.get();
  return nullptr;
}

void Animation::Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<FiredEvent>* events,
                      float alpha) const {
  // The duration test keeps fmod from dividing by zero, which would give a time that is not a
  // number.
  if (loop && duration > 0) {
    time = std::fmod(time, duration);
    // A lastTime of zero or less is left alone, so a negative one still lets an event at time 0
    // fire on the first step. Both times are folded, so 0.9 to 1.1 in a loop of 1 second becomes
    // 0.9 to about 0.1, which EventTimeline recognises as a wrap.
    if (lastTime > 0) lastTime = std::fmod(lastTime, duration);
  }
  for (const auto& t : timelines) t->Apply(skeleton, lastTime, time, events, alpha);
}

// Returns the data or null with a message in `error`, which may itself be null. On success `error`
// is left as it was. The attachments take what they need from the atlas by value, including its
// texture field.
std::unique_ptr<SkeletonData> ReadSkeletonJson(std::string_view text, const Atlas& atlas, std::string* error) {
  std::string ignored;
  std::string& err = error ? *error : ignored;
  // The parser takes the length as an int, so a longer text would not survive the cast below.
  if (text.size() > 0x7FFFFFFF) {
    err = "the skeleton data is too large";
    return nullptr;
  }
  // Nesting deeper than kMaxJsonDepth makes the parser stop with an error, which is reported below
  // as invalid JSON.
  json_tokener* tok = json_tokener_new_ex(kMaxJsonDepth);
  if (!tok) {
    err = "out of memory";
    return nullptr;
  }
  json_object* root = json_tokener_parse_ex(tok, text.data(), static_cast<int>(text.size()));
  // The state and the end position are read out before the tokener that holds them is freed.
  const json_tokener_error state = json_tokener_get_error(tok);
  const size_t used = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  // The text "null" parses with success yet yields a null root, so both are tested.
  // json_object_put accepts null.
  if (state != json_tokener_success || !root) {
    json_object_put(root);
    err = std::string("the skeleton data is not valid JSON: ") +
          (state == json_tokener_continue ? "it ends too early" : json_tokener_error_desc(state));
    return nullptr;
  }
  // The parser stops after the first complete value, so what follows is checked here: blanks and
  // line ends are accepted, a second value is not.
  for (size_t i = used; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
      json_object_put(root);
      err = "the skeleton data has text after its end";
      return nullptr;
    }
  }
  auto data = std::make_unique<SkeletonData>();
  try {
    JsonReader(atlas, *data).Read(root);
  } catch (const Malformed& m) {
    // The tree is released on this path as well as on success. The half-filled data is destroyed
    // with its unique_ptr, so a caller never sees part of a skeleton.
    json_object_put(root);
    err = m.what;
    return nullptr;
  }
  // The tree can go before the data is returned, because the reader copied names and numbers out
  // of it and kept no json_object pointers.
  json_object_put(root);
  return data;
}

}  // namespace skel
