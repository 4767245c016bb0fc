// What the game-mode props share: the fall of a free prop onto the map's
// tiles and the first-frame check of the game type.
#pragma once

#include "game/common/game.h"

namespace game::props {

// The green and the red of the props' score rings and team marks.
inline constexpr int kPropGreen = 231169;
inline constexpr int kPropRed = 3279563;

// One Step of falling for the running prop (xpos, ypos, boundary_x,
// boundary_y, grav, grav_increase, grav_max): only its two bottom corners are
// tested, and a landing search puts it flush on the tile below.
void FallAndLand();

// The running prop's first drawn frame once the map controller exists: it
// removes itself outside its game type. True while the prop is not to be
// drawn this frame (unchecked, or just checked).
bool RemovedOutsideItsGameType(int type);

// The beach ball's state as the host sends it (x, y, speed x, speed y, on
// every copy): a state that finds the ball still where it had moved since
// the last state or push is logged as where the ball came to rest (a ball
// that still creeps along logs each second's place until it lies). Runs in
// the ball's frame.
void NoteBallState(const Value& x, const Value& y, const Value& speedX, const Value& speedY);

// The score ring of a tree or a castle, not playing: 30 frames growing to
// scale 5 once it is started.
void RingAtRest();

// On the host, a tree carried by the player instance `player`, who has just
// changed team, goes back home: every client hears it returned (74), and
// the return is announced here. Installed as the registry's team-change hook
// (game/player_registry/registry.h).
void ReturnTreeOfCarrier(const Value& player);

}  // namespace game::props
