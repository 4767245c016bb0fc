// The Interaction group of built-ins: splash and show settings, the modal and
// file dialogs, the high-score table, and keyboard, mouse and joystick queries.
#pragma once

#include <string>

inline constexpr const char* kDefaultWindowCaption = "Made with Kilnworks: Atelor";

// Sets the window caption to the default and registers the group.
void Function_Interaction_Init();
// Loads the high-score table and registers nothing (the HighScore group).
void Function_HighScore_Init();

// The core tests compiled code also calls directly.
bool IO_KeyCheck(int key);
bool Mouse_CheckDown(int button);
bool Mouse_CheckPressed(int button);
bool Mouse_CheckReleased(int button);

// Once per frame with the input stages: raises the joystick Mouse events
// through `raise` (event subtype) for each present joystick.
void Joystick_RaiseEvents(void (*raise)(int subtype));
// Re-tests which joysticks are present (the window layer calls this on a
// device change).
void Joystick_CheckPresence();

// Where draw_highscore draws its text (the drawing layer installs it).
struct HighscoreTextDrawer {
  void (*draw)(float x, float y, const char* text) = nullptr;
  float (*width)(const char* text) = nullptr;
};
void Interaction_SetTextDrawer(const HighscoreTextDrawer& drawer);
