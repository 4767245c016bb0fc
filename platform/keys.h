// The script-visible key codes (the classic virtual-key numbering: 8
// backspace, 13 enter, 16-18 shift/control/alt, 65-90 letters, 112-123 F1-F12,
// 160-165 left and right modifiers, 186-192 and 219-223 punctuation) and their
// translation from and to SDL scancodes.
#pragma once

namespace platform {

// The key code of an SDL scancode; 0 for keys without one.
int KeyCodeFromScancode(int scancode);
// The SDL scancode of a key code; 0 (unknown) when none. The generic
// modifiers 16, 17 and 18 give their left-hand key.
int ScancodeFromKeyCode(int key);

}  // namespace platform
