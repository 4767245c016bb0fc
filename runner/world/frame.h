// The frame: the main loop's tick and one step of the game in its fixed
// stage order, with the deferred instance changes applied after every stage.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/shell/run_state.h"
#include "runner/shell/window.h"

class CInstance;

// ---- deferred changes ----
void Pending_QueueObjectChange(CInstance* instance);
// Queues a depth re-sort unless the instance is already queued.
void Pending_QueueDepthChange(CInstance* instance);
void Pending_QueueActivation(CInstance* instance);
// Takes a deleted instance out of the queues.
void Pending_Forget(CInstance* instance);
int32_t Pending_DepthChangeCount();
int32_t Pending_ObjectChangeCount();
int32_t Pending_ActivationCount();
void Pending_ClearActivations();
const std::vector<CInstance*>& Pending_ObjectChanges();
const std::vector<CInstance*>& Pending_Activations();
void ResetPendingLists();
void ApplyPendingDepthChanges();
void UpdateActiveLists();

// ---- the frame ----
int32_t MainLoopTick();
void DoAStep();
void SwitchRoom(int32_t room);
// The next frame measures its delta time from now.
void Frame_ResetClock();
void LoadQueuedGame();
bool HandleInstanceMovement(bool anyPath);

// ---- stages ----
void HandleStep(int32_t subtype);
void HandleAlarm();
void HandleKeyboard();
void DispatchKeyboardEvent(int32_t subtype);
void DispatchKeyPressEvent(int32_t subtype);
void DispatchKeyReleaseEvent(int32_t subtype);
void DispatchJoystickEvent(int32_t subtype);
void HandleMouse();
void DispatchMouseEvent(int32_t subtype);
void DispatchMouseEventUnderCursor(int32_t subtype);
void HandleMouseEnterLeave();
void HandleOther();
void HandleTimelines();
void HandleAsync();
void DispatchAsyncEvent(int32_t subtype);
// Raises an asynchronous event at once, for the code that owns it (networking,
// purchases): any subtype; when asked, nothing on an instance whose turn comes
// while a room change is pending.
void RunAsyncEventNow(int32_t subtype, bool skipDuringRoomChange);
void HandleCollision();
// One pass of (type, subtype) over its object list.
void DispatchEventPass(int32_t type, int32_t subtype);

// Room coordinates of the mouse (device 0), through the views mapping the
// window onto the current room.
void Frame_MouseRoomPosition(float* x, float* y);
// The current room as the mouse mapping needs it (Window_GetDeviceMouseRoom).
MouseRoom Frame_MouseRoom();
