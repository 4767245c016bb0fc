/*
 * Draws physics state as lines, triangles and ellipses, turning world units into pixels on the
 * way. For a whole world, DrawDebug sets the draw bits and the library calls back into the
 * CPhysicsDebugRender overrides, which pick the colour themselves. For one body,
 * PhysicsObject_DrawDebug walks the fixtures and joints directly, keeps the current colour and
 * takes the pixel factor from its caller.
 */
#include "runner/physics/physics_debug_draw.h"

#include <cmath>

#include "runner/draw/primitives.h"
#include "runner/physics/physics_world.h"

namespace {
uint32_t Component(float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 256.0f)) & 255u; }

void Line(double x1, double y1, double x2, double y2) {
  Draw_Line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}
void Ellipse(double x1, double y1, double x2, double y2, bool outline) {
  Draw_Ellipse(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2), outline);
}

// The centre and the radius are each turned into pixels, and the box is made
// from those.
void CircleInPixels(const b2Vec2& c, float r, float inv, bool outline) {
  const float x = c.x * inv, y = c.y * inv, radius = r * inv;
  Ellipse(x - radius, y - radius, x + radius, y + radius, outline);
}
}  // namespace

// Red sits in the lowest byte, then green, then blue. Components of 0.5, 0.9 and 0.5 become 128,
// 230 and 128, giving 128 + 58880 + 8388608 = 8447616.
uint32_t PhysicsDraw_Colour(const b2Color& c) {
  return Component(c.r) + Component(c.g) * 256u + Component(c.b) * 65536u;
}

// The bits are mapped one by one because the library numbers its own differently: script bit 4
// asks for centres of mass, while the library's bit 4 means bounding boxes. Script bits not listed
// here are dropped.
uint32_t PhysicsDraw_LibraryFlags(uint32_t scriptFlags) {
  uint32_t flags = 0;
  if (scriptFlags & 1) flags |= b2Draw::e_shapeBit;
  if (scriptFlags & 2) flags |= b2Draw::e_jointBit;
  if (scriptFlags & 4) flags |= b2Draw::e_centerOfMassBit;
  if (scriptFlags & 8) flags |= b2Draw::e_aabbBit;
  if (scriptFlags & 64) flags |= b2Draw::e_pairBit;
  return flags;
}

// Scale is world units per pixel, so multiplying by its inverse gives pixels: with scale 0.1 the
// factor is 10 and x = 3 lands on pixel 30. Scale must not be zero.
float CPhysicsDebugRender::Inv() const { return 1.0f / world_->scale; }

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  Draw_SetColour(PhysicsDraw_Colour(colour));
  const float inv = Inv();
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = v[i];
    const b2Vec2& b = v[(i + 1) % count];
    Line(a.x * inv, a.y * inv, b.x * inv, b.y * inv);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  Draw_SetColour(PhysicsDraw_Colour(colour));
  if (count < 3) return;
  const float inv = Inv();
  // A fan around vertex 0, which fills the right area because the library's polygons are convex.
  // Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4.
  for (int32 i = 1; i + 1 < count; ++i) {
    Draw_Triangle(v[0].x * inv, v[0].y * inv, v[i].x * inv, v[i].y * inv, v[i + 1].x * inv, v[i + 1].y * inv, false);
  }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour) {
  Draw_SetColour(PhysicsDraw_Colour(colour));
  CircleInPixels(c, r, Inv(), true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour) {
  Draw_SetColour(PhysicsDraw_Colour(colour));
  CircleInPixels(c, r, Inv(), false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  Draw_SetColour(PhysicsDraw_Colour(colour));
  const float inv = Inv();
  Line(p1.x * inv, p1.y * inv, p2.x * inv, p2.y * inv);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const float inv = Inv();
  const float k = 0.4f;
  const b2Vec2 p = xf.p;
  // The axis length is in world units and is scaled along with the position, so at scale 0.1 each
  // axis is 4 pixels long.
  const b2Vec2 xAxis = p + k * xf.q.GetXAxis();
  const b2Vec2 yAxis = p + k * xf.q.GetYAxis();
  Draw_SetColour(255);
  Line(p.x * inv, p.y * inv, xAxis.x * inv, xAxis.y * inv);
  Draw_SetColour(0xFF0000);
  Line(p.x * inv, p.y * inv, yAxis.x * inv, yAxis.y * inv);
}

// The world drawing never asks for points with the flags scripts can set.
void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
  debugRender_->SetFlags(PhysicsDraw_LibraryFlags(flags & 0xFF));
  world_->DebugDraw();
  // With no bits set, the library draws nothing through this object until the next call sets them
  // again.
  debugRender_->SetFlags(0);
}

void PhysicsObject_DrawDebug(const CPhysicsObject* object, float inv) {
  const b2Body* body = object->body;
  const b2Vec2 bp = body->GetPosition();
  const float angle = body->GetAngle();
  const float c = std::cos(angle), s = std::sin(angle);
  // Only circles and polygons are drawn; a fixture of another shape type is passed over.
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* shape = f->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
      const float r = shape->m_radius;
      Ellipse((bp.x - r) * inv, (bp.y - r) * inv, (bp.x + r) * inv, (bp.y + r) * inv, true);
    } else if (shape->GetType() == b2Shape::e_polygon) {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      const int32 n = polygon->m_count;
      for (int32 i = 0; i < n; ++i) {
        const b2Vec2& a = polygon->m_vertices[i];
        const b2Vec2& b = polygon->m_vertices[(i + 1) % n];
        // Vertices are local to the body, so each is rotated by its angle, moved by its position
        // and then scaled. With the body at (2, 3) turned 90 degrees, vertex (1, 0) becomes (2,
        // 4).
        Line((a.x * c - a.y * s + bp.x) * inv, (a.x * s + a.y * c + bp.y) * inv, (b.x * c - b.y * s + bp.x) * inv,
             (b.x * s + b.y * c + bp.y) * inv);
      }
    }
  }
  // A joint is in the lists of both bodies it connects, so drawing both bodies draws it twice.
  for (const b2JointEdge* e = const_cast<b2Body*>(body)->GetJointList(); e; e = e->next) {
    b2Joint* j = e->joint;
    const b2Vec2 a = j->GetAnchorA();
    const b2Vec2 b = j->GetAnchorB();
    const CPhysicsJoint* record = PhysicsJoint_FindByLibraryJoint(j);
    const int32_t kind = record ? record->kind : 0;
    switch (kind) {
      case kJointRevolute: {
        // The 2 is added after scaling, so the cross stays 4 pixels wide at any scale.
        const double ax = a.x * inv, ay = a.y * inv;
        Line(ax - 2, ay - 2, ax + 2, ay + 2);
        Line(ax - 2, ay + 2, ax + 2, ay - 2);
        break;
      }
      case kJointPrismatic: Line(a.x * inv, a.y * inv, bp.x * inv, bp.y * inv); break;
      case kJointDistance: Line(a.x * inv, a.y * inv, b.x * inv, b.y * inv); break;
      case kJointPulley: {
        // The cast relies on the record's kind matching the library joint's real type. Each body
        // draws its own rope up to its ground anchor, then the line between the two ground
        // anchors.
        const auto* p = static_cast<const b2PulleyJoint*>(j);
        const b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
        if (j->GetBodyA() == body) {
          Line(a.x * inv, a.y * inv, ga.x * inv, ga.y * inv);
        } else {
          Line(b.x * inv, b.y * inv, gb.x * inv, gb.y * inv);
        }
        Line(ga.x * inv, ga.y * inv, gb.x * inv, gb.y * inv);
        break;
      }
      default: break;
    }
  }
}
