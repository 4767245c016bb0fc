// Debug drawing of the physics state through the engine's primitive drawing:
// lines, triangles and ellipses in the draw colour, which the world drawing
// sets from the library's colours (the draw alpha stays as it is).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;
class CPhysicsObject;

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
