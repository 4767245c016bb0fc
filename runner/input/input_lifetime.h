// The input library's state: it lives for the process (InputProcess: the
// keyboard, mouse and touch state with their copies for the frame and the
// messages, the virtual buttons, recording and playback, the gamepads and the
// joysticks present). IO_Init starts the input state of each run; nothing of
// the input is kept per game beyond what IO_Init sets again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/input/playback_holds.h"

struct DeviceState {
  uint8_t down[kIOButtons + 1];
  uint8_t pressed[kIOButtons + 1];
  uint8_t released[kIOButtons + 1];
  int32_t current;
  int32_t last;
  uint8_t wheelUp;
  uint8_t wheelDown;
};

struct FrameCopy {
  uint8_t keyDown[kIOKeys], keyPressed[kIOKeys], keyReleased[kIOKeys];
  int32_t currentKey, lastKey;
  uint16_t lastChar;
  uint16_t text[kIOInputTextUnits];
  DeviceState devices[kIODevices];
  int32_t cursorX, cursorY;
  int32_t mouseX, mouseY;
  int32_t deviceX[kIODevices], deviceY[kIODevices];
};

struct MessageCopy {
  uint8_t keyDown[kIOKeys], keyPressed[kIOKeys], keyReleased[kIOKeys];
  int32_t currentKey, lastKey, previousKey;
  uint16_t lastChar;
  uint16_t text[kIOInputTextUnits];
  DeviceState device0;
  int32_t mouseX, mouseY;
};

// One window message, kept while it waits for its frame.
struct InputEvent {
  enum class Kind { KeyDown, KeyUp, Char, ButtonDown, ButtonUp, Move, WheelUp, WheelDown } kind;
  int32_t a = 0, x = 0, y = 0;  // key, character unit or button; the mouse position
  bool repeat = false;
};

// At most this many messages wait; a flood beyond it (a stuck key's repeats)
// is dropped from the newest end.
inline constexpr size_t kMaxWaitingEvents = 4096;

// The input state (io.cpp): the frame's and the messages' copies, the key
// map, touches, virtual buttons, recording and playback, and the window
// messages waiting for their frame; IO_Reset starts it afresh.
struct IOState {
  FrameCopy frame;
  MessageCopy msg;
  int32_t textLength;
  int32_t keyMap[kIOKeys];
  bool firstUpdate = true;
  IOTouchPoint touchLive[kIOTouchPoints];
  IOTouchPoint touchTick[kIOTouchPoints];
  IOVirtualButton buttons[kIOVirtualButtons];
  bool buttonsCreated = false;
  int32_t buttonCount = kIOVirtualButtons;
  std::string buttonTexture;
  uint32_t previousTouchMask = 0;
  float windowToGui[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool recording = false;
  bool playing = false;
  FILE* file = nullptr;
  bool pauseMessage = false;  // the window lost activation since the last update
  bool pausedFrame = false;   // ... and this frame is the one after
  // Window messages that belong to a later frame (see Deliver), in order.
  std::deque<InputEvent> later;
  bool charThisFrame = false;  // a character reached the message copy since the last frame began
};

struct InputProcess {
  InputProcess() = default;
  InputProcess(const InputProcess&) = delete;
  InputProcess& operator=(const InputProcess&) = delete;

  IOState io;
  // The holds of a playback and the records it has played.
  PlaybackHolds playback;
  // The gamepads (gamepad.cpp): the pads, whether the platform's pads were
  // looked for, the warning given, the feature turned on, and where pad
  // connections are posted.
  std::vector<std::unique_ptr<GamePad>> pads;
  bool padsLoaded = false;
  bool padsWarned = false;
  bool padsEnabled = false;
  void (*postPadEvent)(int, bool) = nullptr;
  // Which joysticks are present (joystick.cpp; bits 0 and 1: joystick 1 and
  // 2 present; bit 16: not tested yet).
  uint32_t joystickPresence = 0x10000;
};


extern InputProcess g_InputProcess;
