// Keyboard and mouse state, virtual buttons and input recording.
//
// Window messages write a message copy of the state whenever they arrive;
// IO_Update, the first step of every frame, folds it into the frame copy that
// the game reads. Input is therefore constant within a frame, and "pressed"
// and "released" hold for exactly one frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kIOKeys = 256;
inline constexpr int kIODevices = 10;
inline constexpr int kIOButtons = 3;            // 1 left, 2 right, 3 middle
inline constexpr int kIOInputTextUnits = 1025;  // 1024 characters and a terminating zero
inline constexpr int kIOTouchPoints = 128;
inline constexpr int kIOVirtualButtons = 128;
inline constexpr int kIORecordSize = 3034;
inline constexpr int32_t kIOVirtualButtonsVersion = 851;

struct IOTouchPoint {
  uint32_t flags;  // bit 31 while the point is down
  int32_t x, y;
  int32_t reserved[2];
};

struct IOVirtualButton {
  uint16_t flags;  // bit 0 in use, bit 1 shown
  int16_t id;
  int32_t x1, y1, x2, y2;
  int32_t width, height;
  int32_t u, v;
  int32_t key;     // virtual-key code, 0 for none
  int32_t button;  // mouse button of device 0 when key is 0
};

// ---- message handlers (the window layer calls these) ----
void IO_OnKeyDown(int32_t key, bool autoRepeat);
void IO_OnKeyUp(int32_t key);
void IO_OnChar(uint16_t unit);
void IO_OnMouseButtonDown(int button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int button, int32_t x, int32_t y);
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// The window lost activation to another program.
void IO_OnPause();

// ---- lifetime and per frame ----
// A playback waits once `frame` records have played until the output
// console writes a line matching `pattern`, an ECMAScript regular expression
// (playback_holds.h).
struct IOPlaybackHold {
  int64_t frame = 0;
  std::string pattern;
};
struct IOOptions {
  std::string recordFile;                  // -record
  std::string playbackFile;                // -playback (wins over -record)
  std::vector<IOPlaybackHold> holds = {};  // -playbackuntil, for a playback
};
void IO_Init(const IOOptions& options);
void IO_Update();
void IO_StartFrame();
void IO_Clear();
void IO_End();
// Resets every table to the state before IO_Init (tests, restart).
void IO_Reset();
// The records a playback has played so far, and whether the next one waits
// for its hold's line now.
int64_t IO_PlaybackFrame();
bool IO_PlaybackHeld();

// The window layer's screen position of the cursor, read at every update
// into the frame copy's cursor point (false: not known now). Null (the
// default) or false leaves the cursor point at the client position.
void IO_SetCursorSource(bool (*source)(int32_t* x, int32_t* y));

// The main loop copies the live touch table before every tick.
void IO_CopyTouchTable();
// Empties both touch tables (every run starts with no touch point held).
void IO_ClearTouchTables();
IOTouchPoint* IO_LiveTouchTable();

// ---- frame-copy accessors (indices outside range read 0 and write nothing) ----
bool IO_KeyDown(int key);
bool IO_KeyPressed(int key);
bool IO_KeyReleased(int key);
void IO_KeyClear(int key);
void IO_ClearKeyboard();
int32_t IO_GetCurrentKey();
int32_t IO_GetLastKey();
void IO_SetCurrentKey(int32_t key);
void IO_SetLastKey(int32_t key);
// The message copy's last key and last button (what the blocking waits watch).
int32_t IO_MessageLastKey();
int32_t IO_MessageLastButton();
void IO_SetMessageLastButton(int32_t button);
// Puts every message still waiting for a later frame into the message copy,
// in order: a blocking wait, which spans frames, sees each message as it
// comes, also one that came behind a waiting one.
void IO_DeliverAllWaiting();
// The mouse of device 0 as the window's messages leave it, before a frame
// takes it: what is seen between frames (the game held by the debugger).
bool IO_MessageButtonDown(int button);
int32_t IO_MessageMouseX();
int32_t IO_MessageMouseY();
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t c);
std::string IO_GetInputString();
void IO_SetInputString(const char* text);
// Sets the frame copy's key flags directly (keyboard_key_press and friends).
void IO_SetKeyState(int key, bool down, bool pressed, bool released);

bool IO_ButtonDown(int button, int device);
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
void IO_ButtonClear(int button, int device);
int32_t IO_CurrentButton(int device);
int32_t IO_LastButton(int device);
void IO_SetCurrentButton(int button, int device);
void IO_SetLastButton(int button, int device);
// True during the one frame after the window lost activation.
bool IO_Paused();
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
int32_t IO_MouseX();
int32_t IO_MouseY();
int32_t IO_DeviceX(int device);
int32_t IO_DeviceY(int device);

int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t to);
void IO_ResetKeyMap();

// ---- virtual buttons ----
IOVirtualButton* IO_VirtualButtonAlloc();
void IO_VirtualButtonDelete(int index);
IOVirtualButton* IO_VirtualButton(int index);
int IO_VirtualButtonCount();
void IO_VirtualButtonsClear();
void IO_UpdateVirtualButtons();

// Maps a window point to GUI pixels (x' = m00 x + m10 y + m30, y' = m01 x + m11 y + m31);
// the drawing layer sets its window-to-GUI matrix here (identity before it does).
void IO_SetWindowToGuiMatrix(const float m[16]);

class IniFile;
void IO_ReadVirtualButtonsIni(const IniFile& ini);

// Game-save block of the virtual buttons, written and read through a buffer
// offering Write(type, double*) and Read(type, double*) (types 4 s16, 6 s32).
template <class Buffer>
void IO_SaveVirtualButtons(Buffer& b);
template <class Buffer>
bool IO_LoadVirtualButtons(Buffer& b);

// The frame record of recording and playback.
void IO_EncodeFrameRecord(uint8_t out[kIORecordSize]);
void IO_DecodeFrameRecord(const uint8_t in[kIORecordSize]);

#include "runner/input/io_save.inl"
