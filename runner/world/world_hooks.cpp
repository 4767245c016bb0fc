// What the global built-in variables read from the rooms, the instances and
// the running event.
#include "runner/core/builtin_vars.h"
#include "runner/world/commands.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/draw_services.h"
#include "runner/world/world_lifetime.h"

namespace {

// Hands out pointers into the live room, so a write through them changes the room itself. The one
// shared struct is refilled on each call: fetch it again after a room change, as the old pointers
// still lead to the previous room.
const RoomFields* CurrentRoomFields() {
  if (!g_WorldGame.room) return nullptr;
  g_WorldProcess.roomFields.caption = &g_WorldGame.room->caption;
  g_WorldProcess.roomFields.speed = &g_WorldGame.room->speed;
  g_WorldProcess.roomFields.width = &g_WorldGame.room->width;
  g_WorldProcess.roomFields.height = &g_WorldGame.room->height;
  g_WorldProcess.roomFields.persistent = &g_WorldGame.room->persistent;
  g_WorldProcess.roomFields.colour = &g_WorldGame.room->colour;
  g_WorldProcess.roomFields.showColour = &g_WorldGame.room->showColour;
  g_WorldProcess.roomFields.viewsEnabled = &g_WorldGame.room->viewsEnabled;
  g_WorldProcess.roomFields.backgrounds = g_WorldGame.room->backgrounds;
  g_WorldProcess.roomFields.views = g_WorldGame.room->views;
  return &g_WorldProcess.roomFields;
}

int32_t RoomIndex() { return g_WorldGame.roomIndex; }
// With an empty room order both ends read -1, since front() and back() need at least one element.
int32_t RoomFirst() { return Room_Order().empty() ? -1 : Room_Order().front(); }
int32_t RoomLast() { return Room_Order().empty() ? -1 : Room_Order().back(); }
// The room variable changes room as room_goto does, the check for a room that
// does not exist included (the transition kind is always 0).
void RoomGoto(int32_t room, int32_t) { Command_RoomGoto(room); }
bool BackgroundSize(int32_t index, int32_t* w, int32_t* h) { return Background_Size(index, w, h); }
int32_t InstanceCount() { return g_WorldGame.room ? g_WorldGame.room->active.count : 0; }
int32_t InstanceIdAt(int32_t n) {
  if (!g_WorldGame.room || n < 0) return -4;
  CInstance* i = g_WorldGame.room->active.head;
  // Follows n links from the head, so the cost grows with n. With three instances, n = 2 gives the
  // third, while n = 3 runs off the end and gives -4, as does a negative n or having no current
  // room.
  for (; i && n > 0; --n) i = i->next;
  return i ? i->id : -4;
}
int32_t EventType() { return g_WorldGame.eventType; }
int32_t EventNumber() { return g_WorldGame.eventSubtype; }
// While a timeline moment runs this is the timeline's index, not an object's, because
// PerformTimelineMoment stores it in the same field.
int32_t EventObject() { return g_WorldGame.eventObject; }
double MouseX() {
  float x = 0, y = 0;
  Frame_MouseRoomPosition(&x, &y);
  return x;
}
double MouseY() {
  float x = 0, y = 0;
  Frame_MouseRoomPosition(&x, &y);
  return y;
}

}  // namespace

// The functions look up g_WorldGame when called and keep nothing from this moment, so the filled
// table stays right across room changes and World_ResetGame.
void World_FillBuiltinVars(BuiltinVarHooks& h) {
  h.registerInstanceVariables = Variable_BuiltIn_RegisterInstance;
  h.currentRoom = CurrentRoomFields;
  h.roomIndex = RoomIndex;
  h.roomFirst = RoomFirst;
  h.roomLast = RoomLast;
  h.roomGoto = RoomGoto;
  h.backgroundSize = BackgroundSize;
  h.instanceCount = InstanceCount;
  h.instanceIdAt = InstanceIdAt;
  h.performEventAll = PerformEventAll;
  h.eventType = EventType;
  h.eventNumber = EventNumber;
  h.eventObject = EventObject;
  h.mouseX = MouseX;
  h.mouseY = MouseY;
}
