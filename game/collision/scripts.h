// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define COLLISION_SCRIPTS(SCRIPT)                    \
  SCRIPT(Get_Map_Collision_Data)                     \
  SCRIPT(Get_Map_Position_Collision)                 \
  SCRIPT(Point_In_Triangle)                          \
  SCRIPT(Get_Map_Position_Within_Area)               \
  SCRIPT(Check_Object_Exists_At)                     \
  SCRIPT(Out_Of_Bounds)                              \
  SCRIPT(Line_Collision_Within)                      \
  SCRIPT(First_Place_Hit)                            \
  SCRIPT(Lines_Intersect_And_Where)                  \
  SCRIPT(Line_Collision_Point)                       \
  SCRIPT(Line_Intersects_Triangle_Return_Closest)    \
  SCRIPT(Collision_Line_Circle)                      \
  SCRIPT(Within_Axis)                                \
  SCRIPT(Distance_Between_Points)                    \
  SCRIPT(Angle_Of_Line)                              \
  SCRIPT(Line_From_Gun)                              \
  SCRIPT(Character_Angles)                           \
  SCRIPT(Collision_Box_Body)                         \
  SCRIPT(Collision_Box_Body_Neg)                     \
  SCRIPT(Collision_Box_Forehead)                     \
  SCRIPT(Collision_Box_Forehead_Neg)                 \
  SCRIPT(Collision_Box_Lower_Head)                   \
  SCRIPT(Collision_Box_Lower_Head_Neg)               \
  SCRIPT(Collision_Box_Mimic_Head)                   \
  SCRIPT(Collision_Box_Mimic_Body)                   \
  SCRIPT(Collision_Box_Weapon_Rocket)                \
  SCRIPT(Collision_Box_Weapon_Arrow)                 \
  SCRIPT(Collision_Box_Weapon_Snowball)              \
  SCRIPT(Collision_Box_Legs)                         \
  SCRIPT(Collision_Box)                              \
  SCRIPT(Rectangles_Intersect)                       \
  SCRIPT(Check_Point_In_Rotated_Rectangle)           \
  SCRIPT(Check_Player_Collision_With_Ammo)           \
  SCRIPT(Check_Player_Collision_With_Bullet)         \
  SCRIPT(In_Circle)                                  \
  SCRIPT(Distance_Between_Points_Accurate)           \
  SCRIPT(Check_Player_Collision_Bullet_With_Powerup) \
  SCRIPT(Check_Player_Collision_Ammo_With_Powerup)   \
  SCRIPT(Check_Explosion_Collision_Ammo_With_Powerup)
// This folder has no event handlers, so the list is empty and expands to nothing, and the
// declaration pass below adds no event. The script list above is one macro: each line except the
// last ends in a backslash. A name added at the end needs a backslash on the line before it,
// otherwise the macro stops early and the new entry is left outside as stray code.
#define COLLISION_EVENTS(EVENT)

namespace game {
// The list applies the macro it is given to each name in turn, so SCRIPT(Out_Of_Bounds) becomes
// GAME_DECLARE_SCRIPT(Out_Of_Bounds) here. Entries follow each other with no separator, so a macro
// passed in has to bring its own punctuation. The expansion sits inside namespace game so that
// code in that namespace, such as Ammo_Collision_Box, can call the scripts unqualified.
COLLISION_SCRIPTS(GAME_DECLARE_SCRIPT)
COLLISION_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
