// What the global built-in variables read from the rooms, the instances and
// the running event.
#include "runner/core/builtin_vars.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/draw_services.h"

namespace {

RoomFields g_fields;

const RoomFields* CurrentRoomFields() {
  if (!Run_Room) return nullptr;
  g_fields.caption = &Run_Room->caption;
  g_fields.speed = &Run_Room->speed;
  g_fields.width = &Run_Room->width;
  g_fields.height = &Run_Room->height;
  g_fields.persistent = &Run_Room->persistent;
  g_fields.colour = &Run_Room->colour;
  g_fields.showColour = &Run_Room->showColour;
  g_fields.viewsEnabled = &Run_Room->viewsEnabled;
  g_fields.backgrounds = Run_Room->backgrounds;
  g_fields.views = Run_Room->views;
  return &g_fields;
}

int32_t RoomIndex() { return Room_CurrentIndex; }
int32_t RoomFirst() { return Room_Order().empty() ? -1 : Room_Order().front(); }
int32_t RoomLast() { return Room_Order().empty() ? -1 : Room_Order().back(); }
void RoomGoto(int32_t room, int32_t) { New_Room = room; }
bool BackgroundSize(int32_t index, int32_t* w, int32_t* h) { return Background_Size(index, w, h); }
int32_t InstanceCount() { return Run_Room ? Run_Room->active.count : 0; }
int32_t InstanceIdAt(int32_t n) {
  if (!Run_Room || n < 0) return -4;
  CInstance* i = Run_Room->active.head;
  for (; i && n > 0; --n) i = i->next;
  return i ? i->id : -4;
}
int32_t EventType() { return g_EventType; }
int32_t EventNumber() { return g_EventSubtype; }
int32_t EventObject() { return g_EventObject; }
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

void World_InstallBuiltinVarHooks() {
  BuiltinVarHooks& h = BuiltinVar_Hooks();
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
