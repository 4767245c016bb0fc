// Four gamepads read once per frame into platform-neutral pad records: button
// and axis values with their previous values, a button threshold and an axis
// dead zone. Connection changes are announced as asynchronous system events.
#pragma once

#include <string>
#include <vector>

class GamePad {
 public:
  GamePad(int buttonCount, int axisCount);

  void ClearValues();
  void SetConnected(bool connected);
  bool Connected() const { return m_connected; }
  void SetDescription(const std::string& text);
  const std::string& Description() const { return m_description; }
  void Update(const std::vector<float>& buttons, const std::vector<float>& axes);

  int ButtonCount() const { return m_connected ? static_cast<int>(m_buttons.size()) : 0; }
  int AxisCount() const { return m_connected ? static_cast<int>(m_axes.size()) : 0; }
  // Codes as scripts pass them (gp_face1 ...) or raw codes.
  bool ButtonDown(int code) const;
  bool ButtonPressed(int code) const;
  bool ButtonReleased(int code) const;
  float ButtonValue(int code) const;
  float AxisValue(int code) const;
  void SetVibration(float left, float right);

  float threshold = 0.5f;
  float deadZone = 0.0f;
  float vibrationLeft = 0.0f, vibrationRight = 0.0f;

 private:
  // The value and previous value of a raw button code (an axis half when bit
  // 0x1000 is set); false for a code outside the pad.
  bool RawButton(int raw, float& value, float& previous) const;

  bool m_connected = false;
  std::vector<float> m_buttons, m_previousButtons, m_axes, m_previousAxes;
  std::string m_description;
};

// Script button and axis codes (gp_face1 32769 ...) to raw codes.
int GamePad_MapButtonCode(int code);
int GamePad_MapAxisCode(int code);

// The pad layer: four pads, polled by the input update.
void XInput_Init();
void XInput_Detect();
void XInput_Poll();
bool XInput_IsLoaded();
void XInput_Shutdown();
void GamePad_AnnounceAll();
int GamePad_Count();
GamePad* GamePad_Get(int index);

// Pads are detected and polled only when the game package enables them.
void Gamepad_SetFeatureEnabled(bool enabled);
// Where connection changes go: (pad index, discovered). The asynchronous
// request list installs the poster that raises the system event.
void Gamepad_SetEventPoster(void (*post)(int padIndex, bool discovered));

// Registers the gamepad group and starts the pad layer.
void Function_Gamepad_Init();
