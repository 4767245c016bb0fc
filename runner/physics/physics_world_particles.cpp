// The world's particle operations: pixel and colour conversions, the group
// slot table and the pending group definition, data export and drawing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/core/numeric.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/view.h"
#include "runner/data/buffer.h"
#include "runner/draw/sprite.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/physics/physics_world.h"

namespace {

ParticleColour ColourBytes(int32_t colour, double alpha) {
  ParticleColour c;
  c.r = static_cast<uint8_t>(colour & 255);
  c.g = static_cast<uint8_t>((colour >> 8) & 255);
  c.b = static_cast<uint8_t>((colour >> 16) & 255);
  c.a = static_cast<uint8_t>(Num_TruncToInt32(alpha * 255));
  return c;
}

uint32_t Argb(const ParticleColour& c) {
  return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

b2Vec2 Metres(double x, double y, float s) { return b2Vec2(static_cast<float>(x * s), static_cast<float>(y * s)); }

}  // namespace

bool Physics_ParticleSpriteFrame(int32_t sprite, int32_t frame, ParticleSpriteFrame* out) {
  const CSprite* s = Sprite_Data(sprite);
  if (!s || frame < 0 || frame >= s->frameCount) return false;
  const TPageEntry* e = s->GetEntry(frame);
  if (!e || !GR_Texture_Exists(e->texture)) return false;
  const TextureSlot* slot = GR_Texture_GetSlot(e->texture);
  if (!slot || slot->width == 0 || slot->height == 0) return false;
  out->texture = e->texture;
  out->xOrigin = static_cast<float>(s->xOrigin);
  out->yOrigin = static_cast<float>(s->yOrigin);
  out->targetX = e->targetX;
  out->targetY = e->targetY;
  out->targetWidth = e->targetWidth;
  out->targetHeight = e->targetHeight;
  out->x = e->x;
  out->y = e->y;
  out->width = e->width;
  out->height = e->height;
  out->texelWidth = 1.0f / slot->width;
  out->texelHeight = 1.0f / slot->height;
  return true;
}

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, double x, double y, double vx, double vy, int32_t colour,
                                      double alpha, int32_t category) {
  return particles_->CreateParticle(flags, Metres(x, y, scale), Metres(vx, vy, scale), ColourBytes(colour, alpha),
                                    category);
}

void CPhysicsWorld::DeleteParticle(int32_t index) { particles_->DestroyParticle(index); }

void CPhysicsWorld::DeleteParticlesInCircle(double x, double y, double radius) {
  b2CircleShape circle;
  circle.m_radius = static_cast<float>(radius * scale);
  // An infinite radius holds every particle; one that is not a number holds
  // none, as no distance compares with it.
  particles_->DestroyParticlesInShape(circle, b2Transform(Metres(x, y, scale), b2Rot(0)));
}

void CPhysicsWorld::DeleteParticlesInBox(double x, double y, double halfWidth, double halfHeight) {
  // The half sizes go to the library as they are: a box of no width is the
  // segment through its centre, one of a negative half size holds no point,
  // an infinite one every point. A size or centre that is not a number would
  // put every point inside (no side test fails on it): it deletes nothing.
  const b2Vec2 centre = Metres(x, y, scale), half = Metres(halfWidth, halfHeight, scale);
  if (std::isnan(centre.x) || std::isnan(centre.y) || std::isnan(half.x) || std::isnan(half.y)) return;
  b2PolygonShape box;
  box.SetAsBox(half.x, half.y);
  particles_->DestroyParticlesInShape(box, b2Transform(centre, b2Rot(0)));
}

void CPhysicsWorld::DeleteParticlesInPolygon(const double* xy, int32_t points) {
  points = std::min(points, 8);
  b2Vec2 v[8];
  for (int32_t i = 0; i < points; ++i) v[i] = Metres(xy[2 * i], xy[2 * i + 1], scale);
  // Fewer than three usable points make no region.
  if (!PhysicsShape_PolygonUsable(v, points)) return;
  b2PolygonShape polygon;
  polygon.Set(v, points);
  particles_->DestroyParticlesInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
  if (index >= 0 && index < particles_->Count()) particles_->Flags()[static_cast<size_t>(index)] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags) {
  const auto& user = particles_->UserData();
  for (size_t i = 0; i < user.size(); ++i) {
    if (category == 0 || user[i] == category) particles_->Flags()[i] = flags;
  }
}

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, double x, double y, double angle, double vx,
                                       double vy, double angularVelocity, int32_t colour, double alpha, double strength,
                                       int32_t category) {
  ParticleGroupDef& d = pendingGroup_;
  d.flags = flags;
  d.groupFlags = groupFlags;
  d.position = Metres(x, y, scale);
  d.angle = static_cast<float>(-angle * kPi / 180.0);
  d.linearVelocity = Metres(vx, vy, scale);
  d.angularVelocity = static_cast<float>(angularVelocity * kPi / 180.0);
  d.colour = ColourBytes(colour, alpha);
  d.strength = static_cast<float>(strength);
  d.destroyAutomatically = true;
  d.userData = static_cast<uint32_t>(category);
}

void CPhysicsWorld::SetParticleGroupShapeCircle(double radius) {
  auto circle = std::make_unique<b2CircleShape>();
  circle->m_radius = std::fabs(static_cast<float>(radius * scale));
  pendingShape_ = std::move(circle);
  pendingPolygon_.clear();
}

void CPhysicsWorld::SetParticleGroupShapeBox(double halfWidth, double halfHeight) {
  // A half size of 0 counts as one pixel. A negative one keeps its sign: the
  // box is then turned inside out and contains no point.
  float w = static_cast<float>((halfWidth == 0 ? 1 : halfWidth) * scale);
  float h = static_cast<float>((halfHeight == 0 ? 1 : halfHeight) * scale);
  auto box = std::make_unique<b2PolygonShape>();
  if (std::isfinite(w) && std::isfinite(h) && w != 0 && h != 0) box->SetAsBox(w, h);
  pendingShape_ = std::move(box);
  pendingPolygon_.clear();
}

void CPhysicsWorld::SetParticleGroupShapePolygon() {
  pendingShape_ = std::make_unique<b2PolygonShape>();
  pendingPolygon_.clear();
}

void CPhysicsWorld::AddGroupShapePoint(double x, double y) {
  if (!pendingShape_ || pendingShape_->GetType() != b2Shape::e_polygon) return;
  // A box is a polygon of four vertices already: a point added to it extends
  // that vertex list.
  const auto* polygon = static_cast<const b2PolygonShape*>(pendingShape_.get());
  if (pendingPolygon_.empty()) pendingPolygon_.assign(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
  if (pendingPolygon_.size() >= 8) return;
  pendingPolygon_.push_back(Metres(x, y, scale));
}

int32_t CPhysicsWorld::EndParticleGroup() {
  ParticleGroupDef def = pendingGroup_;
  b2PolygonShape polygon;
  def.shape = pendingShape_.get();
  if (pendingShape_ && pendingShape_->GetType() == b2Shape::e_polygon && !pendingPolygon_.empty()) {
    const int32_t n = static_cast<int32_t>(pendingPolygon_.size());
    if (PhysicsShape_PolygonUsable(pendingPolygon_.data(), n)) {
      polygon.Set(pendingPolygon_.data(), n);
      def.shape = &polygon;
      // The set-up is that of the pending shape: its hull stays pending, and
      // points added next are counted from the hull's vertices.
      pendingPolygon_.assign(polygon.m_vertices, polygon.m_vertices + polygon.m_count);
    } else {
      def.shape = nullptr;  // too few or unusable points: an empty group
    }
  } else if (pendingShape_ && pendingShape_->GetType() == b2Shape::e_polygon &&
             static_cast<b2PolygonShape*>(pendingShape_.get())->m_count < 3) {
    def.shape = nullptr;
  }
  return groups_.Insert(particles_->CreateGroup(def));
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
  PhysicsParticleGroup* ga = Group(a);
  PhysicsParticleGroup* gb = Group(b);
  // Joining a slot into itself would release the group and free its slot,
  // leaving its particles in no group: nothing happens instead.
  if (!ga || !gb || ga == gb) return;
  particles_->JoinGroups(ga, gb);
  particles_->ReleaseGroup(groups_.Take(b));
}

void CPhysicsWorld::DeleteParticleGroup(int32_t slot) {
  PhysicsParticleGroup* g = Group(slot);
  if (!g) return;
  particles_->DestroyGroupParticles(g);
  particles_->ReleaseGroup(groups_.Take(slot));
}

double CPhysicsWorld::GetParticleGroupValue(const PhysicsParticleGroup& group, GroupValue value) const {
  const PhysicsParticleGroup* g = &group;
  const PhysicsParticleSystem& p = *particles_;
  switch (value) {
    case GroupValue::kMass: return p.GroupMass(g);
    case GroupValue::kInertia: return p.GroupInertia(g);
    case GroupValue::kCentreX: return p.GroupCentre(g).x / scale;
    case GroupValue::kCentreY: return p.GroupCentre(g).y / scale;
    case GroupValue::kVelX: return p.GroupLinearVelocity(g).x / scale;
    case GroupValue::kVelY: return p.GroupLinearVelocity(g).y / scale;
    case GroupValue::kAngVel: return p.GroupAngularVelocity(g) * 180.0 / kPi;
    case GroupValue::kX: return g->position.x / scale;
    case GroupValue::kY: return g->position.y / scale;
    case GroupValue::kAngle: return g->angle * 180.0 / kPi;
  }
  return 0;
}

void CPhysicsWorld::ExportParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) const {
  const int32_t count = particles_->Count();
  if (!(first >= 0 && first < count && first <= end && end <= count)) return;
  const int32_t start = buffer->GetCursor();
  auto u32 = [buffer](uint32_t v) { buffer->Write(BUFFER_U32, static_cast<double>(v)); };
  auto s32 = [buffer](int32_t v) { buffer->Write(BUFFER_S32, static_cast<double>(v)); };
  auto f32 = [buffer](float v) { buffer->Write(BUFFER_F32, static_cast<double>(v)); };
  const float inv = 1.0f / scale;
  for (int32_t i = first; i < end; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (flags & 1) u32(particles_->Flags()[k]);
    if (flags & 2) {
      f32(particles_->Positions()[k].x * inv);
      f32(particles_->Positions()[k].y * inv);
    }
    if (flags & 4) {
      f32(particles_->Velocities()[k].x * inv);
      f32(particles_->Velocities()[k].y * inv);
    }
    if (flags & 8) u32(Argb(particles_->Colours()[k]));
    if (flags & 16) s32(particles_->UserData()[k]);
  }
  buffer->Seek(BUFFER_SEEK_START, start);
}

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, const ParticleSpriteFrame& frame) const {
  DrawParticleQuads(typeMask, category, frame, false, 1, 1, 0, 0);
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, const ParticleSpriteFrame& frame,
                                     double xscale, double yscale, double angle, int32_t colour, double alpha) const {
  const int32_t a = std::clamp(Num_TruncToInt32(alpha * 255), 0, 255);
  const uint32_t argb = (uint32_t(a) << 24) | (uint32_t(colour & 255) << 16) | (uint32_t(colour & 0xFF00)) |
                        (uint32_t(colour >> 16) & 255);
  DrawParticleQuads(typeMask, category, frame, true, xscale, yscale, angle, argb);
}

void CPhysicsWorld::DrawParticleQuads(uint32_t typeMask, int32_t category, const ParticleSpriteFrame& frame, bool ext,
                                      double xscale, double yscale, double angle, uint32_t colour) const {
  const auto& flags = particles_->Flags();
  const auto& user = particles_->UserData();
  auto selected = [&](size_t i) {
    return (flags[i] == 0 || (flags[i] & typeMask) != 0) && (category == 0 || user[i] == category);
  };
  std::vector<VertexColourTex> vertices;
  // A frame with no target width or height is drawn one pixel wide or high.
  // The sprite's own page entry is left as it is: the particles draw the
  // same, and the sprite's other drawing is not changed by drawing particles.
  const float tw = frame.targetWidth == 0 ? 1 : frame.targetWidth;
  const float th = frame.targetHeight == 0 ? 1 : frame.targetHeight;
  const float tu0 = frame.x * frame.texelWidth, tv0 = frame.y * frame.texelHeight;
  const float tu1 = (frame.x + frame.width) * frame.texelWidth, tv1 = (frame.y + frame.height) * frame.texelHeight;
  const float inv = 1.0f / scale;
  const bool rotate = std::fabs(angle) >= 0.001;
  const double ca = std::cos(angle), sa = std::sin(angle);
  for (size_t i = 0; i < flags.size(); ++i) {
    if (!selected(i)) continue;
    const double px = particles_->Positions()[i].x * inv, py = particles_->Positions()[i].y * inv;
    double left, top, right, bottom;
    if (ext) {
      left = (frame.targetX - frame.xOrigin) * xscale;
      right = left + xscale * tw;
      top = (frame.targetY - frame.yOrigin) * yscale;
      bottom = top + yscale * th;
    } else {
      left = frame.targetX - frame.xOrigin;
      top = frame.targetY - frame.yOrigin;
      right = left + tw;
      bottom = top + th;
    }
    const uint32_t c = ext ? colour : Argb(particles_->Colours()[i]);
    auto corner = [&](double dx, double dy, float u, float v) {
      double x = px + dx, y = py + dy;
      if (ext && rotate) {
        x = px + dx * ca + dy * sa;
        y = py - dx * sa + dy * ca;
      }
      vertices.push_back({static_cast<float>(x), static_cast<float>(y), g_GfxProcess.view.drawDepth, c, u, v});
    };
    corner(left, top, tu0, tv0);
    corner(right, top, tu1, tv0);
    corner(right, bottom, tu1, tv1);
    corner(right, bottom, tu1, tv1);
    corner(left, bottom, tu0, tv1);
    corner(left, top, tu0, tv0);
  }
  if (vertices.empty()) return;
  // One triangle list on the frame's page, in the current batch.
  TextureRecord* page = GR_Texture_GetRecord(frame.texture);
  void* batch = AllocBatchVertices(platform::gfx::PT_TRIANGLELIST, page ? GR_TextureRecord_ForBatch(page) : nullptr,
                                   sizeof(VertexColourTex), static_cast<uint32_t>(vertices.size()));
  std::memcpy(batch, vertices.data(), vertices.size() * sizeof(VertexColourTex));
}
