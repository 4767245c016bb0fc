// The two legacy joysticks as the frame sees them: which are present, and the
// joystick events their sticks and buttons raise once per frame.
#pragma once

// Once per frame with the input stages: raises the joystick Mouse events
// through `raise` (event subtype) for each present joystick. The first call
// after Joystick_ResetPresence tests which joysticks are present.
void Joystick_RaiseEvents(void (*raise)(int subtype));
// Re-tests which joysticks are present (the window layer calls this on a
// device change).
void Joystick_CheckPresence();
// Forgets which joysticks are present: the next frame tests them again (the
// Interaction group's registration at every game start).
void Joystick_ResetPresence();
