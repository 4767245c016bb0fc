// The Interaction group of built-ins: splash and show settings, the modal and
// file dialogs, the high-score table, and keyboard, mouse and joystick queries.
#pragma once

#include <string>

#include "runner/core/value.h"

inline constexpr const char* kDefaultWindowCaption = "Made with Kilnworks: Atelor";

// Sets the window caption to the default and registers the group.
void Function_Interaction_Init();

// The core tests compiled code also calls directly.
bool IO_KeyCheck(int key);
bool Mouse_CheckDown(int button);
bool Mouse_CheckPressed(int button);
bool Mouse_CheckReleased(int button);

// draw_highscore: names from x1 and values ending at x2, one row per place
// from y1 down, a tenth of the height apart, with the graphics table's text
// routines; nothing without them.
void Highscore_Draw(float x1, float y1, float x2, float y2);

// The dialogs the built-ins and the actions share. A value of any kind is
// shown as its text with '#' read as a line break; the input state is cleared
// once the dialog is closed.
void Interaction_ShowMessage(const RValue* value);
// Every modal dialog (message, question, string and integer input) runs
// between the interpreter's modalBegin and modalEnd while it blocks the main
// thread.
// True for Yes.
bool Interaction_ShowQuestion(const RValue* value);
// Shown image and video files: nothing is displayed by this runner; the
// full-screen choice is kept and the input cleared as after the show.
void Interaction_ShowFile(bool fullscreen);
