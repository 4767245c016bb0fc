// Widgets of the interface toolkit under test: input fed to the runner's
// input module frame by frame, and the drawing and sound built-ins replaced by
// a recorder, so a test sees what a widget would draw (fonts stay real, since
// widgets measure text).
#pragma once

#include <string>
#include <vector>

#include "game/ui/scripts.h"
#include "game_fixture.h"
#include "runner/core/function_table.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/input/io.h"

namespace gametest {

// One recorded call: the built-in's name and its arguments.
struct DrawCall {
  std::string name;
  std::vector<Value> args;
  double Num(size_t i) const { return i < args.size() ? args[i].Real() : -1e300; }
  std::string Text(size_t i) const { return i < args.size() ? args[i].Text() : ""; }
};

inline std::vector<DrawCall>& Recorded() {
  static std::vector<DrawCall> calls;
  return calls;
}

inline void RecordCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  DrawCall call{g_Call.function ? g_Call.function->name : "?", {}};
  for (int i = 0; i < argc; ++i) call.args.push_back(Value::Of(args[i]));
  Recorded().push_back(std::move(call));
  *result = MakeReal(0);
}

class UiTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Sprite, background and font sizes for the widgets' measurements; the
    // textures are never made, since drawing goes to the recorder.
    LoadDrawResources();
    IO_Reset();
    IO_Init({});
    IO_Update();
    for (const char* name : kRecorded) Function_Rebind(name, RecordCall);
    Recorded().clear();
  }
  void TearDown() override {
    IO_Reset();
    Recorded().clear();
    FreeDrawResources();
    GameTest::TearDown();
  }

  // ---- input, delivered as window messages and taken in by the next Frame() ----
  void KeyDown(int key) { IO_OnKeyDown(key, false); }
  void KeyUp(int key) { IO_OnKeyUp(key); }
  void Char(char16_t c) { IO_OnChar(static_cast<uint16_t>(c)); }
  // A key press that also types a character (with the system's auto-repeat when repeat is set).
  void Type(int key, char16_t c, bool repeat = false) {
    IO_OnKeyDown(key, repeat);
    IO_OnChar(static_cast<uint16_t>(c));
  }
  void MouseAt(int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    IO_OnMouseMove(x, y);
  }
  void Press(int button = 1) { IO_OnMouseButtonDown(button, mouseX_, mouseY_); }
  void Release(int button = 1) { IO_OnMouseButtonUp(button, mouseX_, mouseY_); }
  void WheelUp() { IO_OnWheelUp(); }
  void WheelDown() { IO_OnWheelDown(); }
  // Starts the next frame: the messages since the last one become this frame's input.
  void Frame() {
    IO_Update();
    Recorded().clear();
  }

  // ---- what was drawn ----
  static std::vector<DrawCall> Calls(const std::string& name) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : Recorded())
      if (c.name == name) out.push_back(c);
    return out;
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const DrawCall& c : Calls("draw_text")) out.push_back(c.Text(2));
    return out;
  }

  double Width(int font, const std::string& text) {
    Call(bi::draw_set_font, font);
    return Call(bi::string_width, text).Real();
  }

  static constexpr const char* kRecorded[] = {
      "draw_text",
      "draw_text_colour",
      "draw_text_transformed",
      "draw_text_transformed_colour",
      "draw_rectangle",
      "draw_line",
      "draw_sprite",
      "draw_sprite_ext",
      "draw_sprite_stretched",
      "draw_sprite_stretched_ext",
      "draw_sprite_part_ext",
      "draw_background",
      "draw_background_ext",
      "window_set_cursor",
      "audio_play_sound_on",
      "draw_set_colour",
  };

 private:
  int mouseX_ = 0, mouseY_ = 0;
};

}  // namespace gametest
