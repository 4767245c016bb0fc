// State the service group's device built-ins keep for other modules.
#pragma once

// The paused flag os_is_paused reports (set by the per-frame service hook
// when the application is suspended; nothing suspends it on this platform).
void Services_SetPaused(bool paused);
bool Services_Paused();
