// The background and view slots of a room, and the view of the current room
// that the built-in variables (room_*, background_*, view_*) read and write.
// The rooms layer owns the records; it points RoomFields at the current room.
#pragma once

#include <cstdint>

inline constexpr int kRoomBackgroundSlots = 8;
inline constexpr int kRoomViewSlots = 8;

// One background slot (defaults in the initialisers).
struct RoomBackground {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  float x = 0, y = 0;
  bool htiled = true, vtiled = true;
  float hspeed = 0, vspeed = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
};

// One view slot.
struct RoomView {
  bool visible = false;
  float xview = 0, yview = 0, wview = 640, hview = 480;
  int32_t xport = 0, yport = 0, wport = 640, hport = 480;
  float angle = 0;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;  // -1: no limit
  int32_t object = -1;
  int32_t surfaceId = -1;
};

// Where the current room keeps the fields scripts reach by name. Every
// pointer must be valid while the room is current.
struct RoomFields {
  char** caption;  // memory-manager text owned by the room, or null
  int32_t* speed;
  int32_t* width;
  int32_t* height;
  bool* persistent;
  uint32_t* colour;
  bool* showColour;
  bool* viewsEnabled;
  RoomBackground* const* backgrounds;  // kRoomBackgroundSlots entries
  RoomView* const* views;              // kRoomViewSlots entries
};
