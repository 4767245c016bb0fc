// Posed skeletons (bones' world transforms, slots, skins), the animation
// state that drives them, and the bounding polygons of a pose.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/draw/skeleton_kit.h"
#include "runner/draw/draw_lifetime.h"

namespace skel {

namespace {
// Turns skeleton data into a live pose, plays animations onto it, and tests points and segments
// against the posed bounding boxes. Skeleton holds the mutable bones and slots, which point back
// into the SkeletonData, so the data must outlive it. A frame runs in order:
// AnimationState::Update advances the clocks, Apply writes the animations into the skeleton,
// UpdateWorldTransform derives the world matrices, and SkeletonBounds::Update collects world
// polygons from them. Skipping a step leaves the later ones working on the previous pose.
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
}  // namespace

// The flag is shared by all skeletons and read only while world transforms are computed, so a
// change shows after the next UpdateWorldTransform.
void SetYDown(bool on) { g_DrawGame.skeletonYDown = on; }
bool YDown() { return g_DrawGame.skeletonYDown; }

// ---- bones and the skeleton ----
void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

Skeleton::Skeleton(const SkeletonData* d) : data(d) {
  // Sized once, before any address is taken: parent, slot and draw order pointers aim into these
  // vectors, so resizing them later would leave those pointers dangling.
  bones.resize(d->bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    bones[i].data = &d->bones[i];
    // The reader guarantees a parent comes before its children.
    bones[i].parent = d->bones[i].parent >= 0 ? &bones[static_cast<size_t>(d->bones[i].parent)] : nullptr;
    bones[i].SetToSetupPose();
  }
  slots.resize(d->slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    slots[i].data = &d->slots[i];
    slots[i].bone = &bones[static_cast<size_t>(d->slots[i].bone)];
    drawOrder.push_back(&slots[i]);
  }
  // No skin is set yet, so setup attachments resolve through the default skin alone.
  SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
  // The two flips cancel out: flipY with y downwards leaves the vertical axis unmirrored.
  const bool flipVertical = flipY != g_DrawGame.skeletonYDown;
  // One pass is enough because parents precede their children, so a parent's matrix is already
  // current when a child reads it.
  for (Bone& bone : bones) {
    const float r = bone.rotation * kDegRad, cs = std::cos(r), sn = std::sin(r);
    const float la = cs * bone.scaleX, lb = -sn * bone.scaleY, lc = sn * bone.scaleX, ld = cs * bone.scaleY;
    if (const Bone* p = bone.parent) {
      bone.worldX = p->a * bone.x + p->b * bone.y + p->worldX;
      bone.worldY = p->c * bone.x + p->d * bone.y + p->worldY;
      bone.a = p->a * la + p->b * lc;
      bone.b = p->a * lb + p->b * ld;
      bone.c = p->c * la + p->d * lc;
      bone.d = p->c * lb + p->d * ld;
    } else {
      // Mirroring and the skeleton position enter only at bones without a parent; the others
      // inherit them through the parent matrix. With y 100 and a root bone at y 10, a vertical
      // flip gives worldY 90.
      bone.a = flipX ? -la : la;
      bone.b = flipX ? -lb : lb;
      bone.c = flipVertical ? -lc : lc;
      bone.d = flipVertical ? -ld : ld;
      bone.worldX = x + (flipX ? -bone.x : bone.x);
      bone.worldY = y + (flipVertical ? -bone.y : bone.y);
    }
    // Angles read counter-clockwise as seen, whichever way y points.
    bone.worldRotation = std::atan2(g_DrawGame.skeletonYDown ? -bone.c : bone.c, bone.a) / kDegRad;
    // Scales are axis lengths, so they are never negative and a mirrored bone shows no sign here.
    bone.worldScaleX = std::sqrt(bone.a * bone.a + bone.c * bone.c);
    bone.worldScaleY = std::sqrt(bone.b * bone.b + bone.d * bone.d);
  }
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones) b.SetToSetupPose();
}

// Also restores the draw order to slot order. Attachments are looked up through the skin current
// at this moment, so the result depends on whether the skin was set before.
void Skeleton::SetSlotsToSetupPose() {
  drawOrder.clear();
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot& s = slots[i];
    drawOrder.push_back(&s);
    s.r = s.data->r, s.g = s.data->g, s.b = s.data->b, s.a = s.data->a;
    s.attachment = s.data->attachmentName.empty() ? nullptr
                                                  : GetAttachment(static_cast<int32_t>(i), s.data->attachmentName);
  }
}

Bone* Skeleton::FindBone(std::string_view name) {
  const int32_t i = data->FindBone(name);
  return i < 0 ? nullptr : &bones[static_cast<size_t>(i)];
}

Slot* Skeleton::FindSlot(std::string_view name) {
  const int32_t i = data->FindSlot(name);
  return i < 0 ? nullptr : &slots[static_cast<size_t>(i)];
}

int32_t Skeleton::FindSlotIndex(std::string_view name) const { return data->FindSlot(name); }

// Clearing the skin leaves the slots' attachments as they are; only a later lookup or a setup
// reset sees the change.
bool Skeleton::SetSkinByName(const char* name) {
  if (!name) {
    skin = nullptr;
    return true;
  }
  const Skin* next = data->FindSkin(name);
  if (!next) return false;
  if (skin) {
    // Slots showing an attachment of the old skin take the new skin's one of the same name.
    for (size_t i = 0; i < slots.size(); ++i) {
      Slot& s = slots[i];
      if (!s.attachment) continue;
      for (const auto& [key, attachment] : skin->attachments) {
        // Matching is by pointer, so a slot showing a default skin attachment is left alone. If
        // the new skin lacks the name, the slot keeps its old attachment.
        if (key.first != static_cast<int32_t>(i) || attachment.get() != s.attachment) continue;
        if (const Attachment* a = next->Get(key.first, key.second)) s.attachment = a;
        break;
      }
    }
  } else {
    for (size_t i = 0; i < slots.size(); ++i) {
      const std::string& setup = slots[i].data->attachmentName;
      if (setup.empty()) continue;
      if (const Attachment* a = next->Get(static_cast<int32_t>(i), setup)) slots[i].attachment = a;
    }
  }
  skin = next;
  return true;
}

const Attachment* Skeleton::GetAttachment(int32_t slot, std::string_view name) const {
  if (skin)
    if (const Attachment* a = skin->Get(slot, name)) return a;
  return data->defaultSkin ? data->defaultSkin->Get(slot, name) : nullptr;
}

// ---- animation state ----
void AnimationStateData::SetMix(std::string_view from, std::string_view to, float duration) {
  const Animation* a = data->FindAnimation(from);
  const Animation* b = data->FindAnimation(to);
  // The key is ordered: a mix set from walk to run does not apply from run to walk, which falls
  // back to defaultMix.
  if (a && b) mixes[{a, b}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
  const auto it = mixes.find({from, to});
  return it == mixes.end() ? defaultMix : it->second;
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
  if (track < 0 || track >= kMaxTracks || !animation) return nullptr;
  if (static_cast<size_t>(track) >= tracks.size()) tracks.resize(static_cast<size_t>(track) + 1);
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  std::unique_ptr<TrackEntry>& slot = tracks[static_cast<size_t>(track)];
  if (slot) {
    entry->mixDuration = data->GetMix(slot->animation, animation);
    // A previous entry exists only with a positive mixDuration, which keeps the division in Apply
    // away from zero.
    if (entry->mixDuration > 0) {
      entry->previous = std::move(slot);
      entry->previous->previous.reset();  // one animation mixes out at a time
    }
  }
  // The track owns the entry. Without a mix the replaced entry is destroyed here, so pointers
  // returned earlier for this track become invalid.
  slot = std::move(entry);
  return slot.get();
}

void AnimationState::ClearTrack(int32_t track) {
  if (track >= 0 && track < TrackCount()) tracks[static_cast<size_t>(track)].reset();
}

void AnimationState::Update(float delta) {
  for (auto& entry : tracks) {
    if (!entry) continue;
    entry->time += delta;
    entry->mixTime += delta;
    if (entry->previous) entry->previous->time += delta;
  }
}

void AnimationState::Apply(Skeleton& skeleton) {
  std::vector<FiredEvent> events;
  for (size_t i = 0; i < tracks.size(); ++i) {
    TrackEntry* entry = tracks[i].get();
    if (!entry) continue;
    float alpha = 1;
    if (TrackEntry* prev = entry->previous.get()) {
      // The outgoing animation is applied at full strength and the incoming one blended over it:
      // mixTime 0.1 of mixDuration 0.4 gives alpha 0.25. Once alpha reaches 1 the outgoing entry
      // is dropped. It gets no event list, so it fires none while fading.
      alpha = entry->mixTime / entry->mixDuration;
      if (alpha >= 1) {
        alpha = 1;
        entry->previous.reset();
      } else {
        prev->animation->Apply(skeleton, prev->lastTime, prev->time, prev->loop, nullptr, 1);
        prev->lastTime = prev->time;
      }
    }
    events.clear();
    entry->animation->Apply(skeleton, entry->lastTime, entry->time, entry->loop, &events, alpha);
    // Stored before the listener runs, and the entry is not touched afterwards, so a listener may
    // replace or clear this track.
    entry->lastTime = entry->time;
    if (listener)
      for (const FiredEvent& e : events) listener(static_cast<int32_t>(i), e);
  }
}

// ---- bounds ----
void SkeletonBounds::Update(const Skeleton& skeleton, bool updateBox) {
  polygons.clear();
  for (const Slot* slot : skeleton.drawOrder) {
    if (!slot->attachment || slot->attachment->kind != kBoundingBox) continue;
    polygons.emplace_back();
    slot->attachment->BoxWorldVertices(*slot->bone, polygons.back());
  }
  // Without the box update, the min and max values keep their earlier contents.
  if (!updateBox) return;
  if (polygons.empty()) {
    minX = minY = maxX = maxY = 0;
    return;
  }
  minX = minY = std::numeric_limits<float>::max();
  // lowest() is the most negative float; min() would be the smallest positive one and break boxes
  // lying below zero.
  maxX = maxY = std::numeric_limits<float>::lowest();
  for (const auto& p : polygons) {
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      minX = std::min(minX, p[i]), maxX = std::max(maxX, p[i]);
      minY = std::min(minY, p[i + 1]), maxY = std::max(maxY, p[i + 1]);
    }
  }
}

// Even-odd rule: counts the edges crossed by a ray towards larger x. For the square from (0, 0) to
// (10, 10) and point (5, 5), only the edge at x 10 counts, so the point is inside. The division
// runs only when yi and yj lie on different sides of y, so the divisor is not zero.
bool PolygonContains(const std::vector<float>& p, float x, float y) {
  bool inside = false;
  const size_t n = p.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  auto cross = [](double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  };
  auto within = [](double a, double b, double c) { return std::min(a, b) <= c && c <= std::max(a, b); };
  // Each value's sign tells the side of one segment's line an end point lies on; opposite signs in
  // both pairs mean a true crossing. For (0, 0)-(4, 4) and (0, 4)-(4, 0) they are -16, 16, 16,
  // -16. Zero only means on the infinite line, hence the range checks below.
  const double d1 = cross(x3, y3, x4, y4, x1, y1), d2 = cross(x3, y3, x4, y4, x2, y2);
  const double d3 = cross(x1, y1, x2, y2, x3, y3), d4 = cross(x1, y1, x2, y2, x4, y4);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // Touching: an end point lying on the other segment.
  return (d1 == 0 && within(x3, x4, x1) && within(y3, y4, y1)) ||
         (d2 == 0 && within(x3, x4, x2) && within(y3, y4, y2)) ||
         (d3 == 0 && within(x1, x2, x3) && within(y1, y2, y3)) || (d4 == 0 && within(x1, x2, x4) && within(y1, y2, y4));
}

bool SkeletonBounds::ContainsPoint(float x, float y) const {
  return std::any_of(polygons.begin(), polygons.end(), [&](const auto& p) { return PolygonContains(p, x, y); });
}

// Tests edges only, including the closing one from last vertex to first. A segment wholly inside a
// polygon gives false; ContainsPoint covers that case.
bool SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
  for (const auto& p : polygons) {
    const size_t n = p.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
      if (SegmentsIntersect(p[j * 2], p[j * 2 + 1], p[i * 2], p[i * 2 + 1], x1, y1, x2, y2)) return true;
  }
  return false;
}

// Needs left <= right and top <= bottom, otherwise nothing matches. A rectangle lying inside a
// polygon without covering a vertex gives false.
bool SkeletonBounds::AnyVertexInside(float left, float top, float right, float bottom) const {
  for (const auto& p : polygons)
    for (size_t i = 0; i + 1 < p.size(); i += 2)
      if (p[i] >= left && p[i] <= right && p[i + 1] >= top && p[i + 1] <= bottom) return true;
  return false;
}

}  // namespace skel
