// The running game's world: the current room, the id counters, the event
// being run and the frame loop's counters. Loading a game sets it from the
// package; freeing the game clears the room.
#pragma once

#include <cstdint>

class CRoom;

inline constexpr int32_t kFirstInstanceId = 100000;

// The frame loop's state for the running game.
struct FrameState {
  // Raised at the start of every dispatch pass; an instance remembers it
  // when created and is skipped by the passes that began before it existed.
  uint64_t stepCounter = 0;
  // Microseconds between the starts of the last two frames.
  int64_t deltaTime = 0;
  // Frames completed since the game started.
  int32_t frameCounter = 0;
  bool paused = false;
  // draw_enable_drawevent
  bool drawEventsEnabled = true;
  // window_get_visible: the mouse stage runs only while it is set.
  bool windowVisible = true;
  // freeze-when-inactive, from the options chunk.
  bool freezeWhenInactive = false;
};

struct WorldState {
  // The room being run and its index (-1 and null between games).
  CRoom* room = nullptr;
  int32_t roomIndex = -1;
  // The last ids handed out; the package gives their starting values.
  int32_t lastInstanceId = kFirstInstanceId - 1;
  int32_t lastTileId = 10000000;
  // The event being run (event_type, event_number, event_object; error texts).
  int32_t eventType = -1;
  int32_t eventSubtype = 0;
  int32_t eventObject = -1;
  // The package runs a room's creation code on the global object.
  bool objectModel = false;
  // The map of the current purchase event (iap_data).
  int32_t iapData = -1;
  FrameState frame;
};
extern WorldState g_World;
