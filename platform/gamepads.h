// Game controllers in the classic four-pad form: a 16-bit button word, two
// trigger bytes, four signed 16-bit stick values (up positive) and two rumble
// motors. The default backend uses SDL2's game controller support; tests
// install a fake with SetGamepadBackend.
#pragma once

#include <cstdint>

namespace platform {

struct PadState {
  uint16_t buttons = 0;  // bit 0 d-pad up .. bit 15 Y, as listed in gamepad.h
  uint8_t leftTrigger = 0, rightTrigger = 0;
  int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

class GamepadBackend {
 public:
  virtual ~GamepadBackend() = default;
  // Brings the controller layer up; false when it is not available.
  virtual bool Load() = 0;
  // False when no pad is attached at that user index (0..3).
  virtual bool GetState(int user, PadState& out) = 0;
  // The device subtype (1 standard gamepad); false when unreadable.
  virtual bool GetSubtype(int user, int& subtype) = 0;
  // Motor speeds 0..65535.
  virtual void SetVibration(int user, uint16_t left, uint16_t right) = 0;
};

GamepadBackend& GetGamepadBackend();
void SetGamepadBackend(GamepadBackend* backend);  // null restores the default

}  // namespace platform
