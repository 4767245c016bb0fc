// What the global built-in variables read from the rooms, the instances and
// the running event.
#include "runner/core/builtin_vars.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/draw_services.h"
#include "runner/world/world_lifetime.h"

namespace {

RoomFields& g_fields = g_WorldProcess.roomFields;

const RoomFields* CurrentRoomFields() {
  if (!g_World.room) return nullptr;
  g_fields.caption = &g_World.room->caption;
  g_fields.speed = &g_World.room->speed;
  g_fields.width = &g_World.room->width;
  g_fields.height = &g_World.room->height;
  g_fields.persistent = &g_World.room->persistent;
  g_fields.colour = &g_World.room->colour;
  g_fields.showColour = &g_World.room->showColour;
  g_fields.viewsEnabled = &g_World.room->viewsEnabled;
  g_fields.backgrounds = g_World.room->backgrounds;
  g_fields.views = g_World.room->views;
  return &g_fields;
}

int32_t RoomIndex() { return g_World.roomIndex; }
int32_t RoomFirst() { return Room_Order().empty() ? -1 : Room_Order().front(); }
int32_t RoomLast() { return Room_Order().empty() ? -1 : Room_Order().back(); }
void RoomGoto(int32_t room, int32_t) { g_Run.newRoom = room; }
bool BackgroundSize(int32_t index, int32_t* w, int32_t* h) { return Background_Size(index, w, h); }
int32_t InstanceCount() { return g_World.room ? g_World.room->active.count : 0; }
int32_t InstanceIdAt(int32_t n) {
  if (!g_World.room || n < 0) return -4;
  CInstance* i = g_World.room->active.head;
  for (; i && n > 0; --n) i = i->next;
  return i ? i->id : -4;
}
int32_t EventType() { return g_World.eventType; }
int32_t EventNumber() { return g_World.eventSubtype; }
int32_t EventObject() { return g_World.eventObject; }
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
