// Drawing helpers shared by the player's Draw, its overlays and the menu
// preview: points on circles about a centre and body-part sprite pairs.
#pragma once

#include "game/common/game.h"

namespace game::player {

// Degrees to radians with the game's own 15-digit pi.
inline constexpr double kDegreesToRadians = 3.14159265358979 / 180;

struct Point {
  double x, y;
};

// The point at distance r from (cx, cy) at `degrees`, with the runtime's
// single-precision cos and sin; growing angles turn from +x towards +y.
Point Around(double cx, double cy, double r, double degrees);

// One body part: its sprite at (x, y), y-scale 1 and alpha 1.
void DrawPart(const Value& sprite, const Value& frame, double x, double y, double xscale, double angle,
              const Value& colour);
// A base sprite untinted, then its colourable layer in `colour`.
void DrawPair(const Value& sprite, const Value& alpha, const Value& frame, double x, double y, double xscale,
              double angle, const Value& colour);

// The overlays of the player's Draw, in the event's order.
void FirstDrawSetup();
void AvatarLookup();
void BaubleSecondsText();
void AvatarAndLifeBar();
void CarriedItems();
void SpeechBubble();
void HitFlash();
// Drawn after everything else of the living player, so his body, gun and
// carried item never cover it.
void NameLabel();

}  // namespace game::player
