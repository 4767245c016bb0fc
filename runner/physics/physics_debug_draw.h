// Debug drawing of the physics state through the engine's primitive drawing.
//
// The drawing itself belongs to the graphics layer, which installs a
// PhysicsDrawTarget; without one nothing is drawn.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;
class CPhysicsObject;

class PhysicsDrawTarget {
 public:
  virtual ~PhysicsDrawTarget() = default;
  // The draw colour (red in the low byte); the alpha stays as it is.
  virtual void SetColour(uint32_t colour) = 0;
  virtual uint32_t Colour() const = 0;
  virtual void Line(double x1, double y1, double x2, double y2) = 0;
  virtual void FilledTriangle(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void Ellipse(double x1, double y1, double x2, double y2, bool outline) = 0;
  // A textured triangle list (`count` vertices) in the current batch.
  virtual void TexturedTriangles(int32_t texture, const struct ParticleVertex* vertices, int32_t count) = 0;
};

// 24-byte vertices: position, colour 0xAARRGGBB, texture coordinates.
struct ParticleVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(ParticleVertex) == 24);

PhysicsDrawTarget* Physics_DrawTarget();
void Physics_SetDrawTarget(PhysicsDrawTarget* target);

// Library colour components 0..1 as the engine's colour number.
uint32_t PhysicsDraw_Colour(const b2Color& colour);

// Script flag bits (shapes 1, joints 2, centres of mass 4, bounding boxes 8,
// broad-phase pairs 64) as the library's draw bits.
uint32_t PhysicsDraw_LibraryFlags(uint32_t scriptFlags);

class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}

  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

 private:
  float Inv() const;
  CPhysicsWorld* world_;
};

// The fixtures and joints of one body, in the current draw colour.
void PhysicsObject_DrawDebug(const CPhysicsObject* object, float inv);
