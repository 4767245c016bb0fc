// The Action group: the built-ins behind the drag-and-drop actions, each a
// thin layer over the instance, motion, room, score and game operations.
#pragma once

// Registers the group's entries in their fixed order.
void InitActionFunctions();
// The relative switch of action_set_relative.
bool Action_Relative();
void Action_SetRelative(bool relative);
