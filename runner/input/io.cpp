/*
 * Collects window messages for keys, characters and the mouse and gives the game one steady
 * picture of them per frame. The handlers pass events through Deliver into the message copy, or
 * into a queue when an event has to wait; IO_Update then lets IO_StartFrame move that copy into
 * the frame copy, polls the gamepads and adds touches on the virtual buttons. In playback the
 * frame copy is filled from a recorded file instead. Game queries read the frame copy, so a change
 * that must outlast the frame has to reach the message copy too.
 */
#include "runner/input/io.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "runner/core/constants.h"
#include "runner/core/utf8.h"
#include "runner/files/ini_file.h"
#include "runner/input/gamepad.h"
#include "runner/input/input_lifetime.h"

InputProcess g_InputProcess;

namespace {


bool ValidKey(int key) { return key >= 0 && key < kIOKeys; }
bool ValidDevice(int device) { return device >= 0 && device < kIODevices; }
// Buttons count from 1. The per-button arrays have kIOButtons + 1 entries, so a button number
// indexes them directly, and 0 can stand for no button in current and last.
bool ValidButton(int button) { return button >= 1 && button <= kIOButtons; }

// A key may be mapped to a value outside the table, such as -1. The callers check the result with
// ValidKey, so such a mapping switches the key off.
int32_t MapKey(int32_t key) { return ValidKey(key) ? g_InputProcess.io.keyMap[key] : key; }

// Clears what lasts for one frame. The down flags and the current and last button stay, since they
// describe a state that goes on.
void ClearDeviceFlags(DeviceState& d) {
  std::memset(d.pressed, 0, sizeof d.pressed);
  std::memset(d.released, 0, sizeof d.released);
  d.wheelUp = d.wheelDown = 0;
}

// Touch point 0 stands for the mouse with button 1 held, so virtual buttons answer to the mouse as
// they do to a finger. Bit 31 of the flags is what IO_UpdateVirtualButtons tests for a touch in
// progress.
void SetTouch0(uint32_t flags, int32_t x, int32_t y) {
  g_InputProcess.io.touchLive[0].flags = flags;
  g_InputProcess.io.touchLive[0].x = x;
  g_InputProcess.io.touchLive[0].y = y;
  g_InputProcess.io.touchLive[0].reserved[1] = 0;
}

// Records are written byte by byte, lowest byte first, so a recording does not depend on the
// machine's byte order: 0x1234 is stored as 34 12.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutI32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t GetI32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// Applies the touch edge rules to one key or device-0 button.
void DriveFromTouch(const IOVirtualButton& b, bool now, bool edge) {
  // A touch sets one flag per frame: pressed in the frame it starts, down while it stays, released
  // in the frame it ends. A button touched for three frames gives pressed, down, down, then
  // released. A key code of 0 means the button drives a mouse button of device 0 instead.
  if (b.key != 0) {
    if (!ValidKey(b.key)) return;
    if (now && edge) g_InputProcess.io.frame.keyPressed[b.key] = 1;
    if (now && !edge) g_InputProcess.io.frame.keyDown[b.key] = 1;
    if (!now && edge) g_InputProcess.io.frame.keyReleased[b.key] = 1;
  } else if (ValidButton(b.button)) {
    DeviceState& d = g_InputProcess.io.frame.devices[0];
    if (now && edge) d.pressed[b.button] = 1;
    if (now && !edge) d.down[b.button] = 1;
    if (!now && edge) d.released[b.button] = 1;
  }
}

// A real constant of the runner by name (VK_..., MB_...): false when there is
// none.
bool LookupConstant(const std::string& name, double* value) {
  const RValue* v = Code_Constant_Find(name.c_str());
  if (!v || v->Kind() != KIND_REAL) return false;
  *value = v->real;
  return true;
}

// Gives 0, meaning no key, for an empty text, an unknown VK_ name, an MB_ name or leading white
// space. Otherwise the first character counts: "A" gives 65.
int32_t KeyFromIniText(const std::string& text) {
  if (text.empty()) return 0;
  if (text.rfind("VK_", 0) == 0) {
    double v = 0;
    if (LookupConstant(text, &v)) return static_cast<int32_t>(v) & 0xFF;
    return 0;
  }
  if (text.rfind("MB_", 0) == 0 || text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n') return 0;
  // The code of the first character (a 16-bit unit), not of its first byte.
  const char* p = text.c_str();
  return UTF8_DecodeChar(&p);
}

// Where the cursor is on the screen; null until a window can tell.
bool (*g_CursorSource)(int32_t* x, int32_t* y) = nullptr;

}  // namespace

// ---- message handlers ----

namespace {


void ApplyKeyDown(int32_t key, bool autoRepeat) {
  key = MapKey(key);
  if (!ValidKey(key)) return;
  // Keeps the key that was current so ApplyKeyUp can go back to it: with A held and B pressed,
  // previous is A and current is B, and letting B go makes A current again. A repeat of B sets
  // previous to B as well.
  if (g_InputProcess.io.msg.previousKey != g_InputProcess.io.msg.currentKey)
    g_InputProcess.io.msg.previousKey = g_InputProcess.io.msg.currentKey;
  g_InputProcess.io.msg.lastKey = key;
  g_InputProcess.io.msg.currentKey = key;
  // A repeat never counts as a press. After IO_KeyClear on a held key, its next repeat therefore
  // sets the key down again without reporting a new press.
  if (!g_InputProcess.io.msg.keyDown[key] && !autoRepeat) g_InputProcess.io.msg.keyPressed[key] = 1;
  g_InputProcess.io.msg.keyDown[key] = 1;
}

void ApplyKeyUp(int32_t key) {
  key = MapKey(key);
  if (!ValidKey(key)) return;
  if (key == g_InputProcess.io.msg.currentKey) {
    int32_t prev = g_InputProcess.io.msg.previousKey;
    // The released key's own down flag is still set at this point, so after a repeat, when
    // previous and current are the same key, the extra comparison is what stops it from staying
    // current.
    if (ValidKey(prev) && g_InputProcess.io.msg.keyDown[prev])
      g_InputProcess.io.msg.currentKey = (prev == key) ? 0 : prev;
    else g_InputProcess.io.msg.currentKey = 0;
  }
  g_InputProcess.io.msg.keyDown[key] = 0;
  g_InputProcess.io.msg.keyReleased[key] = 1;
}

void ApplyChar(uint16_t unit) {
  // Set for control characters too, so an Enter gets a frame of its own in which it is the last
  // character, although it adds no text.
  g_InputProcess.io.charThisFrame = true;
  g_InputProcess.io.msg.lastChar = unit;
  // A full text starts over with its last character as the first. The test leaves room for one
  // more unit and the terminator, also after IO_SetInputString has filled the text to its limit.
  if (g_InputProcess.io.textLength >= kIOInputTextUnits - 2) {
    g_InputProcess.io.msg.text[0] = g_InputProcess.io.msg.text[g_InputProcess.io.textLength - 1];
    g_InputProcess.io.msg.text[1] = 0;
    g_InputProcess.io.textLength = 1;
  }
  // Backspace removes one unit and does nothing on an empty text; it has already become the last
  // character above.
  if (unit == 8) {
    if (g_InputProcess.io.textLength > 0) g_InputProcess.io.msg.text[--g_InputProcess.io.textLength] = 0;
    return;
  }
  if (unit < 32) return;
  g_InputProcess.io.msg.text[g_InputProcess.io.textLength++] = unit;
  g_InputProcess.io.msg.text[g_InputProcess.io.textLength] = 0;
}

void ApplyButtonDown(int button, int32_t x, int32_t y) {
  if (!ValidButton(button)) return;
  DeviceState& d = g_InputProcess.io.msg.device0;
  d.last = button;
  d.current = button;
  // Only the change from up to down latches a press, so a second down message without an up
  // between them is not a new press.
  if (!d.down[button]) d.pressed[button] = 1;
  d.down[button] = 1;
  if (button == 1) SetTouch0(0x80000003u, x, y);
}

void ApplyButtonUp(int button, int32_t x, int32_t y) {
  if (!ValidButton(button)) return;
  DeviceState& d = g_InputProcess.io.msg.device0;
  d.current = 0;
  d.down[button] = 0;
  // A press stays latched until the next frame takes it, so a click that
  // starts and ends between two frames still shows as pressed and released:
  // clearing it here would lose the press of every click shorter than a
  // frame, and buttons act on the press.
  d.released[button] = 1;
  if (button == 1) SetTouch0(0, x, y);
}

void ApplyMove(int32_t x, int32_t y) {
  // Keeps the low 16 bits as a signed number, so 65535 becomes -1: a pointer left of or above the
  // client area gets a negative position.
  g_InputProcess.io.msg.mouseX = static_cast<int16_t>(x);
  g_InputProcess.io.msg.mouseY = static_cast<int16_t>(y);
}

// A message that would undo in the same frame what an earlier message of
// that frame did (a key let go that went down in it, a key pressed again
// that was let go in it, a second character) belongs to the next frame: a
// key tapped between two frames is then seen down in one frame and up in the
// next, and every typed character has a frame of its own.
bool BelongsToNextFrame(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  // The message copy keeps its flags under the mapped key, so the event's key is mapped before the
  // test. Two keys mapped to one therefore wait for each other as a single key would.
  const int32_t key = e.kind == Kind::KeyDown || e.kind == Kind::KeyUp ? MapKey(e.a) : -1;
  switch (e.kind) {
    case Kind::KeyDown: return ValidKey(key) && g_InputProcess.io.msg.keyReleased[key];
    // For a key tapped between two frames, the down message sets keyPressed and the up message
    // waits. The next IO_StartFrame takes the press and clears the flag, and the one after it lets
    // the up message in.
    case Kind::KeyUp: return ValidKey(key) && g_InputProcess.io.msg.keyPressed[key];
    case Kind::Char: return g_InputProcess.io.charThisFrame;
    default: return false;
  }
}

void Apply(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::KeyDown: ApplyKeyDown(e.a, e.repeat); break;
    case Kind::KeyUp: ApplyKeyUp(e.a); break;
    case Kind::Char: ApplyChar(static_cast<uint16_t>(e.a)); break;
    case Kind::ButtonDown: ApplyButtonDown(e.a, e.x, e.y); break;
    case Kind::ButtonUp: ApplyButtonUp(e.a, e.x, e.y); break;
    case Kind::Move: ApplyMove(e.x, e.y); break;
    case Kind::WheelUp: g_InputProcess.io.msg.device0.wheelUp = 1; break;
    case Kind::WheelDown: g_InputProcess.io.msg.device0.wheelDown = 1; break;
  }
}

// A message goes into the message copy at once unless it belongs to a later
// frame; once one waits, every later message waits behind it, so the order
// is kept.
void Deliver(const InputEvent& e) {
  if (g_InputProcess.io.later.empty() && !BelongsToNextFrame(e)) {
    Apply(e);
  } else if (g_InputProcess.io.later.size() < kMaxWaitingEvents) {
    g_InputProcess.io.later.push_back(e);
  }
}

// Just before a frame takes the message copy, the waiting messages go in, in
// order, up to the first that belongs to the frame after. (They wait until
// then, not in the message copy, because the game may set the copy's last
// character or key during the frame before.)
void DeliverWaiting() {
  // The test is repeated for each message because applying one changes the flags it looks at. Up,
  // down, up of the same key waiting in the queue thus take three frames, one message each.
  while (!g_InputProcess.io.later.empty() && !BelongsToNextFrame(g_InputProcess.io.later.front())) {
    Apply(g_InputProcess.io.later.front());
    g_InputProcess.io.later.pop_front();
  }
}

}  // namespace

void IO_OnKeyDown(int32_t key, bool autoRepeat) { Deliver({InputEvent::Kind::KeyDown, key, 0, 0, autoRepeat}); }
void IO_OnKeyUp(int32_t key) { Deliver({InputEvent::Kind::KeyUp, key}); }
void IO_OnChar(uint16_t unit) { Deliver({InputEvent::Kind::Char, unit}); }
void IO_OnMouseButtonDown(int button, int32_t x, int32_t y) { Deliver({InputEvent::Kind::ButtonDown, button, x, y}); }
void IO_OnMouseButtonUp(int button, int32_t x, int32_t y) { Deliver({InputEvent::Kind::ButtonUp, button, x, y}); }
void IO_OnMouseMove(int32_t x, int32_t y) { Deliver({InputEvent::Kind::Move, 0, x, y}); }

// Does not go through the queue: it sets a flag that the next IO_Update turns into a single frame
// of IO_Paused.
void IO_OnPause() { g_InputProcess.io.pauseMessage = true; }

void IO_OnWheelUp() { Deliver({InputEvent::Kind::WheelUp}); }
void IO_OnWheelDown() { Deliver({InputEvent::Kind::WheelDown}); }

// ---- lifetime ----

void IO_Reset() {
  // The file has to be closed before the state is destroyed, because IOState holds a plain FILE
  // pointer that its destructor does not close. Rebuilding the state brings back the declared
  // defaults, such as the identity matrix and the first-update flag. Virtual buttons cannot be
  // allocated again until IO_Init. The gamepads lie outside IOState and are left alone.
  Playback_StopHolds();
  if (g_InputProcess.io.file) std::fclose(g_InputProcess.io.file);
  std::destroy_at(&g_InputProcess.io);
  std::construct_at(&g_InputProcess.io);
  std::memset(&g_InputProcess.io.frame, 0, sizeof g_InputProcess.io.frame);
  std::memset(&g_InputProcess.io.msg, 0, sizeof g_InputProcess.io.msg);
  std::memset(g_InputProcess.io.touchLive, 0, sizeof g_InputProcess.io.touchLive);
  std::memset(g_InputProcess.io.touchTick, 0, sizeof g_InputProcess.io.touchTick);
  std::memset(g_InputProcess.io.buttons, 0, sizeof g_InputProcess.io.buttons);
  g_InputProcess.io.textLength = 0;
  IO_ResetKeyMap();
}

void IO_Init(const IOOptions& options) {
  std::memset(g_InputProcess.io.touchTick, 0, sizeof g_InputProcess.io.touchTick);
  IO_Clear();
  IO_ResetKeyMap();
  // Playback wins when both files are given, so a run never records while it plays.
  g_InputProcess.io.playing = !options.playbackFile.empty();
  g_InputProcess.io.recording = !g_InputProcess.io.playing && !options.recordFile.empty();
  if (g_InputProcess.io.file) {
    std::fclose(g_InputProcess.io.file);
    g_InputProcess.io.file = nullptr;
  }
  if (g_InputProcess.io.playing) g_InputProcess.io.file = std::fopen(options.playbackFile.c_str(), "rb");
  if (g_InputProcess.io.recording) g_InputProcess.io.file = std::fopen(options.recordFile.c_str(), "w+b");
  // Without buffering, a record goes to the system as soon as IO_Update writes it, so a run that
  // ends abruptly keeps the frames recorded so far.
  if (g_InputProcess.io.file) std::setvbuf(g_InputProcess.io.file, nullptr, _IONBF, 0);
  Playback_StartHolds(g_InputProcess.io.playing ? options.holds : std::vector<IOPlaybackHold>{});
  std::memset(g_InputProcess.io.buttons, 0, sizeof g_InputProcess.io.buttons);
  for (int i = 0; i < kIOVirtualButtons; ++i) g_InputProcess.io.buttons[i].id = static_cast<int16_t>(i);
  g_InputProcess.io.buttonCount = kIOVirtualButtons;
  g_InputProcess.io.buttonsCreated = true;
}

void IO_End() {
  // Destroys the gamepads, so pointers from GamePad_Get end here. Clearing buttonsCreated below
  // also makes IO_VirtualButtonAlloc and IO_UpdateVirtualButtons do nothing until the next
  // IO_Init.
  XInput_Shutdown();
  Playback_StopHolds();
  if (g_InputProcess.io.file) {
    std::fclose(g_InputProcess.io.file);
    g_InputProcess.io.file = nullptr;
  }
  g_InputProcess.io.buttonsCreated = false;
}

void IO_StartFrame() {
  // Has to come first, so that the waiting messages which are due count for this frame.
  DeliverWaiting();
  FrameCopy& f = g_InputProcess.io.frame;
  MessageCopy& m = g_InputProcess.io.msg;
  // On the first frame after IO_Reset the copy runs the other way: the frame's keys, text and
  // device 0 replace what messages had brought into the message copy. Without it, values the game
  // set in the frame copy beforehand would be overwritten below. The mouse position is not part of
  // this.
  if (g_InputProcess.io.firstUpdate) {
    std::memcpy(m.text, f.text, sizeof m.text);
    m.lastKey = f.lastKey;
    m.currentKey = f.currentKey;
    m.lastChar = f.lastChar;
    std::memcpy(m.keyDown, f.keyDown, sizeof m.keyDown);
    std::memcpy(m.keyPressed, f.keyPressed, sizeof m.keyPressed);
    std::memcpy(m.keyReleased, f.keyReleased, sizeof m.keyReleased);
    m.device0 = f.devices[0];
    g_InputProcess.io.firstUpdate = false;
  }
  // The cursor's screen position, from the window layer; without a window it
  // is the client position of device 0.
  int32_t cx = m.mouseX, cy = m.mouseY;
  // A source that reports failure may already have written to the variables, so the client
  // position is put back.
  if (g_CursorSource && !g_CursorSource(&cx, &cy)) {
    cx = m.mouseX;
    cy = m.mouseY;
  }
  f.cursorX = cx;
  f.cursorY = cy;

  f.mouseX = m.mouseX;
  f.mouseY = m.mouseY;
  f.deviceX[0] = m.mouseX;
  f.deviceY[0] = m.mouseY;
  // Touch 0 follows the mouse even with no button held. Its flags are left alone, so a moving
  // pointer does not become a touch.
  g_InputProcess.io.touchLive[0].x = m.mouseX;
  g_InputProcess.io.touchLive[0].y = m.mouseY;
  g_InputProcess.io.touchLive[0].reserved[1] = 0;
  f.lastChar = m.lastChar;
  std::memcpy(f.text, m.text, sizeof f.text);
  f.currentKey = m.currentKey;
  std::memcpy(f.keyDown, m.keyDown, sizeof f.keyDown);
  f.lastKey = m.lastKey;
  DeviceState& d = f.devices[0];
  d.current = m.device0.current;
  d.last = m.device0.last;
  std::memcpy(d.down, m.device0.down, sizeof d.down);
  d.wheelUp = m.device0.wheelUp;
  d.wheelDown = m.device0.wheelDown;

  // Presses and releases are added and not assigned, so a second IO_StartFrame without IO_Update
  // between them keeps the edges already in the frame. IO_Update zeroes them first, which limits
  // them to one frame.
  for (int k = 0; k < kIOKeys; ++k) {
    f.keyPressed[k] |= m.keyPressed[k];
    f.keyReleased[k] |= m.keyReleased[k];
  }
  for (int b = 1; b <= kIOButtons; ++b) {
    d.pressed[b] |= m.device0.pressed[b];
    d.released[b] |= m.device0.released[b];
  }

  // The frame has taken the edges, so they start empty again; held keys and buttons stay down.
  // Clearing them is also what lets BelongsToNextFrame admit the messages that were waiting.
  std::memset(m.keyPressed, 0, sizeof m.keyPressed);
  std::memset(m.keyReleased, 0, sizeof m.keyReleased);
  ClearDeviceFlags(m.device0);
  g_InputProcess.io.charThisFrame = false;
}

void IO_Update() {
  // Moves the pause message into this frame and clears it, so IO_Paused is true for exactly one
  // update per pause.
  g_InputProcess.io.pausedFrame = g_InputProcess.io.pauseMessage;
  g_InputProcess.io.pauseMessage = false;
  std::memset(g_InputProcess.io.frame.keyPressed, 0, sizeof g_InputProcess.io.frame.keyPressed);
  std::memset(g_InputProcess.io.frame.keyReleased, 0, sizeof g_InputProcess.io.frame.keyReleased);
  for (auto& d : g_InputProcess.io.frame.devices) ClearDeviceFlags(d);

  if (!g_InputProcess.io.playing) {
    // The order matters: IO_StartFrame overwrites the down flags in the frame copy, so the virtual
    // buttons must add theirs after it.
    IO_StartFrame();
    XInput_Poll();
    IO_UpdateVirtualButtons();
  } else if (g_InputProcess.io.file && Playback_MayPlay()) {
    // While a hold keeps the next record, the frame keeps the last one's
    // state without its one-frame presses and releases.
    uint8_t record[kIORecordSize];
    // An incomplete record, as at the end of the file, is not decoded: the frame keeps the held
    // keys and positions it had, with its edges already cleared above.
    if (std::fread(record, 1, kIORecordSize, g_InputProcess.io.file) == static_cast<size_t>(kIORecordSize)) {
      IO_DecodeFrameRecord(record);
      Playback_Played();
    }
  }
  // Comes after the virtual buttons, so the keys and mouse buttons they drove are in the record
  // and playback needs no touches. Gamepad values are not recorded.
  if (g_InputProcess.io.recording && g_InputProcess.io.file) {
    uint8_t record[kIORecordSize];
    IO_EncodeFrameRecord(record);
    std::fwrite(record, 1, kIORecordSize, g_InputProcess.io.file);
    std::fflush(g_InputProcess.io.file);
  }
}

void IO_Clear() {
  // Waiting messages have to go as well, or keys from before the clear would come back with the
  // next frame.
  g_InputProcess.io.later.clear();
  g_InputProcess.io.charThisFrame = false;
  std::memset(g_InputProcess.io.frame.text, 0, sizeof g_InputProcess.io.frame.text);
  std::memset(g_InputProcess.io.msg.text, 0, sizeof g_InputProcess.io.msg.text);
  g_InputProcess.io.textLength = 0;
  IO_ClearKeyboard();
  // Device 0 is the one device with a message copy, so both of its states are cleared together.
  for (DeviceState* d : {&g_InputProcess.io.frame.devices[0], &g_InputProcess.io.msg.device0}) {
    d->last = d->current = 0;
    d->wheelUp = d->wheelDown = 0;
    std::memset(d->down, 0, sizeof d->down);
    std::memset(d->pressed, 0, sizeof d->pressed);
    std::memset(d->released, 0, sizeof d->released);
  }
}

// The source is kept outside IOState and survives IO_Reset. Passing null brings back the client
// position of device 0 as the cursor position.
void IO_SetCursorSource(bool (*source)(int32_t* x, int32_t* y)) { g_CursorSource = source; }

// IO_UpdateVirtualButtons uses up the tick table, so this copy has to be made again before each
// update; without it a held touch would look lifted.
void IO_CopyTouchTable() {
  std::memcpy(g_InputProcess.io.touchTick, g_InputProcess.io.touchLive, sizeof g_InputProcess.io.touchTick);
}
// Gives direct access to the table that IO_CopyTouchTable copies from. Entry 0 is also written by
// mouse button 1 and by IO_StartFrame.
IOTouchPoint* IO_LiveTouchTable() { return g_InputProcess.io.touchLive; }
void IO_ClearTouchTables() {
  std::memset(g_InputProcess.io.touchLive, 0, sizeof g_InputProcess.io.touchLive);
  std::memset(g_InputProcess.io.touchTick, 0, sizeof g_InputProcess.io.touchTick);
}

// ---- accessors ----

bool IO_KeyDown(int key) { return ValidKey(key) && g_InputProcess.io.frame.keyDown[key]; }
bool IO_KeyPressed(int key) { return ValidKey(key) && g_InputProcess.io.frame.keyPressed[key]; }
bool IO_KeyReleased(int key) { return ValidKey(key) && g_InputProcess.io.frame.keyReleased[key]; }

// Both copies are cleared: if only the frame copy were, the next IO_StartFrame would bring a held
// key's down flag back.
void IO_KeyClear(int key) {
  if (!ValidKey(key)) return;
  g_InputProcess.io.frame.keyDown[key] = g_InputProcess.io.frame.keyPressed[key] =
      g_InputProcess.io.frame.keyReleased[key] = 0;
  g_InputProcess.io.msg.keyDown[key] = g_InputProcess.io.msg.keyPressed[key] = g_InputProcess.io.msg.keyReleased[key] =
      0;
}

// Leaves the typed text and the waiting messages as they are; IO_Clear handles those itself.
void IO_ClearKeyboard() {
  g_InputProcess.io.frame.lastKey = g_InputProcess.io.frame.currentKey = 0;
  g_InputProcess.io.msg.lastKey = g_InputProcess.io.msg.currentKey = 0;
  g_InputProcess.io.frame.lastChar = g_InputProcess.io.msg.lastChar = 0;
  for (auto* t :
       {g_InputProcess.io.frame.keyDown, g_InputProcess.io.frame.keyPressed, g_InputProcess.io.frame.keyReleased,
        g_InputProcess.io.msg.keyDown, g_InputProcess.io.msg.keyPressed, g_InputProcess.io.msg.keyReleased})
    std::memset(t, 0, kIOKeys);
}

int32_t IO_GetCurrentKey() { return g_InputProcess.io.frame.currentKey; }
int32_t IO_GetLastKey() { return g_InputProcess.io.frame.lastKey; }

void IO_SetCurrentKey(int32_t key) {
  if (key < kIOKeys) g_InputProcess.io.frame.currentKey = key;
}

// Clears the current key in the message copy alone, so the frame's current key holds for the rest
// of this frame and becomes 0 with the next, unless a new key message arrives.
void IO_SetLastKey(int32_t key) {
  g_InputProcess.io.frame.lastKey = key;
  g_InputProcess.io.msg.lastKey = key;
  g_InputProcess.io.msg.currentKey = 0;
}

// Skips the one-frame rule of BelongsToNextFrame, so a press and release of one key may land in
// the same frame. Apply never adds to the queue, which keeps this loop valid.
void IO_DeliverAllWaiting() {
  for (const InputEvent& e : g_InputProcess.io.later) Apply(e);
  g_InputProcess.io.later.clear();
}

// The IO_Message accessors look at the message copy, which changes as messages are applied and can
// be ahead of the frame the other accessors show.
int32_t IO_MessageLastKey() { return g_InputProcess.io.msg.lastKey; }
int32_t IO_MessageLastButton() { return g_InputProcess.io.msg.device0.last; }
void IO_SetMessageLastButton(int32_t button) { g_InputProcess.io.msg.device0.last = button; }
bool IO_MessageButtonDown(int button) { return ValidButton(button) && g_InputProcess.io.msg.device0.down[button]; }
int32_t IO_MessageMouseX() { return g_InputProcess.io.msg.mouseX; }
int32_t IO_MessageMouseY() { return g_InputProcess.io.msg.mouseY; }

uint16_t IO_GetLastChar() { return g_InputProcess.io.frame.lastChar; }

void IO_SetLastChar(uint16_t c) {
  // Written to both copies, because IO_StartFrame would otherwise put the old character back in
  // the next frame.
  g_InputProcess.io.frame.lastChar = c;
  g_InputProcess.io.msg.lastChar = c;
}

std::string IO_GetInputString() {
  std::string out;
  for (int i = 0; i < kIOInputTextUnits && g_InputProcess.io.frame.text[i]; ++i) {
    // A 16-bit unit needs at most three bytes in UTF-8, such as E2 82 AC for the euro sign, so the
    // buffer always suffices.
    char bytes[3];
    char* end = bytes;
    UTF8_EncodeChar(&end, g_InputProcess.io.frame.text[i]);
    out.append(bytes, end);
  }
  return out;
}

void IO_SetInputString(const char* text) {
  std::memset(g_InputProcess.io.frame.text, 0, sizeof g_InputProcess.io.frame.text);
  int n = 0;
  if (text) {
    // Decoded by the runner's own character rules, as the string built-ins
    // read the same text.
    const char* p = text;
    // Stops one unit short of the array, so the last unit stays zero and ends the text; longer
    // input is cut. A null text gives an empty string.
    while (n < kIOInputTextUnits - 1) {
      const uint16_t c = UTF8_DecodeChar(&p);
      if (c == 0) break;
      g_InputProcess.io.frame.text[n++] = c;
    }
  }
  // Typing goes on from the new text: with "abc" set, the length is 3, the next character lands at
  // index 3, and a backspace would remove the c.
  g_InputProcess.io.textLength = n;
  std::memcpy(g_InputProcess.io.msg.text, g_InputProcess.io.frame.text, sizeof g_InputProcess.io.msg.text);
}

// Writes the frame copy alone, so the state lasts until the next frame is taken from the messages
// or from a record.
void IO_SetKeyState(int key, bool down, bool pressed, bool released) {
  if (!ValidKey(key)) return;
  g_InputProcess.io.frame.keyDown[key] = down;
  g_InputProcess.io.frame.keyPressed[key] = pressed;
  g_InputProcess.io.frame.keyReleased[key] = released;
}

bool IO_ButtonDown(int button, int device) {
  return ValidButton(button) && ValidDevice(device) && g_InputProcess.io.frame.devices[device].down[button];
}
bool IO_ButtonPressed(int button, int device) {
  return ValidButton(button) && ValidDevice(device) && g_InputProcess.io.frame.devices[device].pressed[button];
}
bool IO_ButtonReleased(int button, int device) {
  return ValidButton(button) && ValidDevice(device) && g_InputProcess.io.frame.devices[device].released[button];
}

void IO_ButtonClear(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return;
  DeviceState& d = g_InputProcess.io.frame.devices[device];
  d.down[button] = d.pressed[button] = d.released[button] = 0;
  // The message copy of device 0 must lose the button too, or the next frame would show it down
  // again.
  if (device == 0)
    g_InputProcess.io.msg.device0.down[button] = g_InputProcess.io.msg.device0.pressed[button] =
        g_InputProcess.io.msg.device0.released[button] = 0;
}

int32_t IO_CurrentButton(int device) {
  return ValidDevice(device) ? g_InputProcess.io.frame.devices[device].current : 0;
}
int32_t IO_LastButton(int device) { return ValidDevice(device) ? g_InputProcess.io.frame.devices[device].last : 0; }

void IO_SetCurrentButton(int button, int device) {
  if (ValidButton(button) && ValidDevice(device)) g_InputProcess.io.frame.devices[device].current = button;
}
void IO_SetLastButton(int button, int device) {
  if (ValidButton(button) && ValidDevice(device)) g_InputProcess.io.frame.devices[device].last = button;
}

bool IO_Paused() { return g_InputProcess.io.pausedFrame; }
bool IO_WheelUp(int device) { return ValidDevice(device) && g_InputProcess.io.frame.devices[device].wheelUp; }
bool IO_WheelDown(int device) { return ValidDevice(device) && g_InputProcess.io.frame.devices[device].wheelDown; }
int32_t IO_MouseX() { return g_InputProcess.io.frame.mouseX; }
int32_t IO_MouseY() { return g_InputProcess.io.frame.mouseY; }
int32_t IO_DeviceX(int device) { return ValidDevice(device) ? g_InputProcess.io.frame.deviceX[device] : 0; }
int32_t IO_DeviceY(int device) { return ValidDevice(device) ? g_InputProcess.io.frame.deviceY[device] : 0; }

int32_t IO_GetKeyMap(int32_t key) { return ValidKey(key) ? g_InputProcess.io.keyMap[key] : key; }
// The target is stored unchecked; a value outside the key range makes the message handlers ignore
// the key.
void IO_SetKeyMap(int32_t key, int32_t to) {
  if (ValidKey(key)) g_InputProcess.io.keyMap[key] = to;
}
void IO_ResetKeyMap() {
  for (int i = 0; i < kIOKeys; ++i) g_InputProcess.io.keyMap[i] = i;
}

// ---- virtual buttons ----

IOVirtualButton* IO_VirtualButtonAlloc() {
  // Returns the first slot whose flags are 0 without claiming it. The caller has to set the flags,
  // or the next call returns the same slot. Null means that IO_Init has not run or that no slot is
  // free.
  if (!g_InputProcess.io.buttonsCreated) return nullptr;
  for (auto& b : g_InputProcess.io.buttons)
    if (b.flags == 0) return &b;
  return nullptr;
}

void IO_VirtualButtonDelete(int index) {
  if (index >= 0 && index < g_InputProcess.io.buttonCount && index < kIOVirtualButtons)
    g_InputProcess.io.buttons[index].flags = 0;
}

IOVirtualButton* IO_VirtualButton(int index) {
  return (index >= 0 && index < kIOVirtualButtons) ? &g_InputProcess.io.buttons[index] : nullptr;
}

int IO_VirtualButtonCount() { return g_InputProcess.io.buttonCount; }

void IO_VirtualButtonsClear() {
  for (auto& b : g_InputProcess.io.buttons) b.flags = 0;
}

void IO_SetWindowToGuiMatrix(const float m[16]) {
  std::memcpy(g_InputProcess.io.windowToGui, m, sizeof g_InputProcess.io.windowToGui);
}

void IO_UpdateVirtualButtons() {
  if (!g_InputProcess.io.buttonsCreated) return;
  const float* m = g_InputProcess.io.windowToGui;
  uint32_t mask = 0;
  const int usable = g_InputProcess.io.buttonCount < 32 ? g_InputProcess.io.buttonCount : 32;  // the mask has 32 bits
  for (auto& t : g_InputProcess.io.touchTick) {
    if (!(t.flags & 0x80000000u)) continue;
    // Applies the two-dimensional part of a column-major matrix: with m[0] = 0.5, m[4] = 0 and
    // m[12] = 10, a touch at x = 100 lands at 60.
    auto gx = static_cast<int32_t>(m[0] * static_cast<float>(t.x) + m[4] * static_cast<float>(t.y) + m[12]);
    auto gy = static_cast<int32_t>(m[1] * static_cast<float>(t.x) + m[5] * static_cast<float>(t.y) + m[13]);
    for (int n = 0; n < usable; ++n) {
      const IOVirtualButton& b = g_InputProcess.io.buttons[n];
      // The right and bottom edges are outside, so of two buttons side by side only one takes a
      // touch on their border: x1 = 10 and x2 = 30 cover 10 to 29. Overlapping buttons are all
      // hit.
      if ((b.flags & 1) && b.x1 <= gx && gx < b.x2 && b.y1 <= gy && gy < b.y2) mask |= 1u << n;
    }
    // Marks the touch as used, so it counts again only after the next IO_CopyTouchTable.
    t.flags = 0;
  }
  // A bit is set where the touch state differs from the last update: with 01 before and 11 now,
  // changed is 10, so button 0 is held and button 1 has just been pressed.
  uint32_t changed = g_InputProcess.io.previousTouchMask ^ mask;
  for (int n = 0; n < usable; ++n) {
    if (!(g_InputProcess.io.buttons[n].flags & 1)) continue;
    DriveFromTouch(g_InputProcess.io.buttons[n], (mask >> n) & 1, (changed >> n) & 1);
  }
  g_InputProcess.io.previousTouchMask = mask;
}

void IO_ReadVirtualButtonsIni(const IniFile& ini) {
  // Has to run after IO_Init, which clears the slots and permits allocation. A missing count reads
  // as 0 and adds no buttons.
  int count = ini.ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
  g_InputProcess.io.buttonTexture = ini.ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", "");
  for (int n = 0; n < count && n < kIOVirtualButtons; ++n) {
    IOVirtualButton* b = IO_VirtualButtonAlloc();
    if (!b) continue;
    char section[32];
    std::snprintf(section, sizeof section, "IO_BUTTON_%d", n);
    b->x1 = ini.ReadInt(section, "X", 0);
    b->y1 = ini.ReadInt(section, "Y", 0);
    b->width = ini.ReadInt(section, "W", 0);
    b->height = ini.ReadInt(section, "H", 0);
    b->u = ini.ReadInt(section, "U", 0);
    b->v = ini.ReadInt(section, "V", 0);
    // The far edges are derived here and are the ones used for hit tests: X = 10 with W = 20 gives
    // x2 = 30.
    b->x2 = b->x1 + b->width;
    b->y2 = b->y1 + b->height;
    b->key = KeyFromIniText(ini.ReadString(section, "KEY", ""));
    std::string button = ini.ReadString(section, "BUTTON", "");
    double v = 0;
    // Only an MB_ name that is a known real constant gives a button; anything else gives 0. A key
    // takes precedence over the button in DriveFromTouch.
    b->button = (button.rfind("MB_", 0) == 0 && LookupConstant(button, &v)) ? static_cast<int32_t>(v) : 0;
    // Claims the slot, so the next IO_VirtualButtonAlloc moves on, and sets bit 0, which lets
    // touches hit the button.
    b->flags = 1;
  }
}

bool IO_RestoreVirtualButtons(int32_t count, const IOVirtualButton* records) {
  g_InputProcess.io.buttonCount = count;
  for (int i = 0; i < count; ++i) g_InputProcess.io.buttons[i] = records[i];
  return true;
}

// ---- recording ----

void IO_EncodeFrameRecord(uint8_t out[kIORecordSize]) {
  const FrameCopy& f = g_InputProcess.io.frame;
  // Bytes that no field covers are written as zero.
  std::memset(out, 0, kIORecordSize);
  PutU16(out + 0, f.lastChar);
  for (int i = 0; i < kIOInputTextUnits; ++i) PutU16(out + 2 + 2 * i, f.text[i]);
  PutI32(out + 2052, f.lastKey);
  PutI32(out + 2056, f.currentKey);
  // The offsets are fixed numbers: 2060, 2316 and 2572 lie 256 bytes apart, so a larger key table
  // would overlap the next one.
  std::memcpy(out + 2060, f.keyDown, kIOKeys);
  std::memcpy(out + 2316, f.keyReleased, kIOKeys);
  std::memcpy(out + 2572, f.keyPressed, kIOKeys);
  for (int d = 0; d < kIODevices; ++d) {
    const DeviceState& s = f.devices[d];
    PutI32(out + 2828 + 4 * d, s.last);
    PutI32(out + 2868 + 4 * d, s.current);
    // Buttons are stored from 0 and kept from 1, hence the b + 1. The three tables begin 30 bytes
    // apart, which bounds devices times buttons at 30.
    for (int b = 0; b < kIOButtons; ++b) {
      out[2908 + d * kIOButtons + b] = s.down[b + 1];
      out[2938 + d * kIOButtons + b] = s.released[b + 1];
      out[2968 + d * kIOButtons + b] = s.pressed[b + 1];
    }
    out[2998 + d] = s.wheelUp;
    out[3008 + d] = s.wheelDown;
  }
  PutI32(out + 3018, f.cursorX);
  PutI32(out + 3022, f.cursorY);
  PutI32(out + 3026, f.mouseX);
  PutI32(out + 3030, f.mouseY);
}

void IO_DecodeFrameRecord(const uint8_t in[kIORecordSize]) {
  // Reads the fields at the offsets IO_EncodeFrameRecord uses, so the two must change together,
  // and a change makes existing recordings unreadable. It fills the frame copy and leaves the
  // message copy alone.
  FrameCopy& f = g_InputProcess.io.frame;
  f.lastChar = GetU16(in + 0);
  for (int i = 0; i < kIOInputTextUnits; ++i) f.text[i] = GetU16(in + 2 + 2 * i);
  // The text comes from a file, so its last unit is forced to zero to end it whatever the record
  // holds.
  f.text[kIOInputTextUnits - 1] = 0;
  f.lastKey = GetI32(in + 2052);
  f.currentKey = GetI32(in + 2056);
  std::memcpy(f.keyDown, in + 2060, kIOKeys);
  std::memcpy(f.keyReleased, in + 2316, kIOKeys);
  std::memcpy(f.keyPressed, in + 2572, kIOKeys);
  for (int d = 0; d < kIODevices; ++d) {
    DeviceState& s = f.devices[d];
    s.last = GetI32(in + 2828 + 4 * d);
    s.current = GetI32(in + 2868 + 4 * d);
    for (int b = 0; b < kIOButtons; ++b) {
      s.down[b + 1] = in[2908 + d * kIOButtons + b];
      s.released[b + 1] = in[2938 + d * kIOButtons + b];
      s.pressed[b + 1] = in[2968 + d * kIOButtons + b];
    }
    s.wheelUp = in[2998 + d];
    s.wheelDown = in[3008 + d];
  }
  f.cursorX = GetI32(in + 3018);
  f.cursorY = GetI32(in + 3022);
  f.mouseX = GetI32(in + 3026);
  f.mouseY = GetI32(in + 3030);
  // Device 0 is the mouse: the room position of mouse_x and mouse_y is read
  // from it, so a played-back frame moves it as a live one does.
  f.deviceX[0] = f.mouseX;
  f.deviceY[0] = f.mouseY;
}
