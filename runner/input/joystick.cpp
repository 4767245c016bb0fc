/*
 * Turns joystick readings into numbered events, keeping presence as bits in g_InputProcess: bits 0
 * and 1 mark the sticks, bit 16 asks for a test before the next events.
 */
#include "runner/input/joystick.h"

#include <cstdint>

#include "platform/devices.h"
#include "runner/input/input_lifetime.h"

void Joystick_CheckPresence() {
  platform::JoystickState s;
  auto& devices = platform::GetInputDevices();
  // Bit 16 is left alone, so a test still due is not cancelled.
  g_InputProcess.joystickPresence &= ~3u;
  if (devices.ReadJoystick(0, s)) g_InputProcess.joystickPresence |= 1;
  if (devices.ReadJoystick(1, s)) g_InputProcess.joystickPresence |= 2;
}

void Joystick_ResetPresence() { g_InputProcess.joystickPresence = 0x10000; }

void Joystick_RaiseEvents(void (*raise)(int subtype)) {
  if (g_InputProcess.joystickPresence & 0x10000) {
    g_InputProcess.joystickPresence &= ~0x10000u;
    Joystick_CheckPresence();
  }
  if ((g_InputProcess.joystickPresence & 3) == 0) return;
  for (int stick = 0; stick < 2; ++stick) {
    if (!(g_InputProcess.joystickPresence & (1u << stick))) continue;
    platform::JoystickState s;
    if (!platform::GetInputDevices().ReadJoystick(stick, s)) continue;
    const int base = stick == 0 ? 16 : 31;
    if (s.x < 20000) raise(base);
    if (s.x > 44000) raise(base + 1);
    if (s.y < 20000) raise(base + 2);
    if (s.y > 44000) raise(base + 3);
    // Buttons give 21 to 28 on stick 0 and 36 to 43 on stick 1; base + 4 is not raised.
    for (int k = 1; k <= 8; ++k)
      if (s.buttons & (1u << (k - 1))) raise(base + 4 + k);
  }
}
