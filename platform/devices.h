// Joysticks, the live keyboard state, synthesised key events and the modal
// dialogs, behind interfaces the runner calls. The default implementations
// use SDL2 and, for text and file dialogs, zenity when it is installed; tests
// install fakes with SetInputDevices / SetDialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A joystick position in the classic form: axes 0..65535 (centre 32767),
// buttons as a bit word, the hat in hundredths of a degree (65535 centred).
struct JoystickState {
  uint32_t x = 32767, y = 32767, z = 32767, r = 32767, u = 32767, v = 32767;
  uint32_t buttons = 0;
  uint32_t pov = 65535;
};

struct JoystickCaps {
  std::string name;
  int axes = 0;
  int buttons = 0;
  uint32_t flags = 0;  // non-zero when the stick has extra axes or a hat
};

class InputDevices {
 public:
  virtual ~InputDevices() = default;
  // index 0 is the first joystick, 1 the second.
  virtual bool ReadJoystick(int index, JoystickState& out) = 0;
  virtual bool JoystickCapabilities(int index, JoystickCaps& out) = 0;
  virtual bool NumLockOn() = 0;
  // Queues a key event as if the key were pressed or released; the window's
  // message pump delivers it like a real one.
  virtual void PostKey(int keyCode, bool down) = 0;
  // Whether the key is physically down at this moment.
  virtual bool KeyDownNow(int keyCode) = 0;
};

struct SyntheticKey {
  int keyCode;
  bool down;
};
// Takes the queued synthesised key events (the message pump calls this).
std::vector<SyntheticKey> TakeSyntheticKeys();

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void Message(const std::string& caption, const std::string& text) = 0;
  // True for Yes.
  virtual bool Question(const std::string& caption, const std::string& text) = 0;
  // False when cancelled.
  virtual bool Input(const std::string& caption, const std::string& prompt, const std::string& def,
                     std::string& out) = 0;
  virtual bool Login(const std::string& caption, const std::string& userDefault, std::string& user,
                     std::string& password) = 0;
  // filter: description|pattern|description|pattern...
  virtual bool OpenFile(const std::string& filter, const std::string& name, const std::string& dir,
                        const std::string& title, std::string& out) = 0;
  virtual bool SaveFile(const std::string& filter, const std::string& name, const std::string& dir,
                        const std::string& title, std::string& out) = 0;
};

InputDevices& GetInputDevices();
void SetInputDevices(InputDevices* devices);  // null restores the default
Dialogs& GetDialogs();
void SetDialogs(Dialogs* dialogs);  // null restores the default
// With no display (headless runs) the default dialogs show nothing: messages
// return at once, questions answer No, inputs and file dialogs are cancelled.
void SetDialogsHeadless(bool headless);

}  // namespace platform
