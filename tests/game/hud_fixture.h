// The game fixture with the HUD's outputs recorded: the sounds started, the
// texts drawn (draw_text, draw_text_colour), and the sounds that count as
// playing and the keys that count as pressed, and the calls of other
// subsystems' scripts. The colour globals hold their start-up values.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/hud/other_scripts.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "runner/core/function_table.h"
#include "runner/world/world_lifetime.h"

namespace gametest {

struct DrawnText {
  double x, y;
  std::string text;
  double c1, c2, c3, c4, alpha;
};

struct HudRecord {
  std::vector<std::vector<double>> sounds;  // the arguments of each audio_play_sound_on
  std::vector<DrawnText> texts;
  std::set<double> playing;                      // sounds audio_is_playing reports
  double font = -2;                              // the last font draw_set_font selected
  std::set<double> pressed;                      // keys keyboard_check_pressed reports
  std::vector<double> cleared;                   // keys given to keyboard_clear
  std::vector<std::vector<double>> plainSounds;  // the arguments of each audio_play_sound
  std::vector<double> stopped;                   // sounds given to audio_stop_sound
  bool click = false;                            // mouse_check_button_pressed of the left button
  double mouseX = -1000, mouseY = -1000;         // window_mouse_get_x and _y
  int mouseClears = 0;
  std::vector<std::vector<double>> transformed;  // x, y, sep, w, xscale, yscale, angle, alpha of each
  std::vector<std::string> transformedTexts;     // draw_text_ext_transformed and its text
};

inline HudRecord& Recorded() {
  static HudRecord r;
  return r;
}

// A call of another subsystem's script: its name and its arguments with the
// trailing zeros dropped, e.g. "Send_Message_To_Host(23,hi,11)".
inline std::string Describe(const std::string& name, std::vector<Value> args) {
  while (!args.empty() && args.back().IsNumber() && args.back() == 0) args.pop_back();
  std::string text = name + "(";
  for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i].Text();
  return text + ")";
}

class HudTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Recorded() = HudRecord{};
    // The toolkit's field reset empties and deselects the field; every other
    // call is recorded (a send as its sender, type, leading arguments and
    // (value, buffer type) pairs).
    hud::SetOtherScriptHook([this](const std::string& name, const std::vector<Value>& args, Value*) {
      if (name == "write_reset") {
        Self(v::tttmyText) = "";
        Self(v::tttiAmSelected) = 0;
      } else if (name.rfind("write_text", 0) != 0) {
        calls.push_back(Describe(name, args));
      }
      return true;
    });
    Function_Rebind("audio_play_sound_on", [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
      std::vector<double> a;
      for (int i = 0; i < argc; ++i) a.push_back(RValue_ToReal(&args[i]));
      Recorded().sounds.push_back(a);
      *result = MakeReal(1000 + static_cast<double>(Recorded().sounds.size()));
    });
    Function_Rebind("audio_is_playing", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      *result = MakeReal(Recorded().playing.contains(RValue_ToReal(&args[0])) ? 1 : 0);
    });
    Function_Rebind("audio_play_sound", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      std::vector<double> a;
      for (int i = 0; i < argc; ++i) a.push_back(RValue_ToReal(&args[i]));
      Recorded().plainSounds.push_back(a);
    });
    Function_Rebind("audio_stop_sound", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      Recorded().stopped.push_back(RValue_ToReal(&args[0]));
    });
    Function_Rebind("draw_text_ext_transformed", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      if (argc < 8) return;
      Recorded().transformedTexts.push_back(Value::Of(args[2]).Text());
      std::vector<double> a;
      for (int i : {0, 1, 3, 4, 5, 6, 7}) a.push_back(RValue_ToReal(&args[i]));
      a.push_back(game::Call(game::bi::draw_get_alpha).Real());
      Recorded().transformed.push_back(a);
    });
    Function_Rebind("mouse_check_button_pressed", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      *result = MakeReal(RValue_ToReal(&args[0]) == 1 && Recorded().click ? 1 : 0);
    });
    Function_Rebind("window_mouse_get_x", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
      *result = MakeReal(Recorded().mouseX);
    });
    Function_Rebind("window_mouse_get_y", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
      *result = MakeReal(Recorded().mouseY);
    });
    Function_Rebind("mouse_clear", [](RValue*, CInstance*, CInstance*, int, RValue*) {
      Recorded().click = false;
      ++Recorded().mouseClears;
    });
    Function_Rebind("keyboard_check_pressed", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      *result = MakeReal(Recorded().pressed.contains(RValue_ToReal(&args[0])) ? 1 : 0);
    });
    Function_Rebind("keyboard_clear", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      Recorded().cleared.push_back(RValue_ToReal(&args[0]));
      Recorded().pressed.erase(RValue_ToReal(&args[0]));
    });
    // The package's fonts need a graphics device; texts measure in the
    // default font here, and the font a script selects is recorded.
    Function_Rebind("draw_set_font", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      if (argc > 0) Recorded().font = RValue_ToReal(&args[0]);
    });
    Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      if (argc < 3) return;
      Value text = Value::Of(args[2]);
      Recorded().texts.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), text.Text(), -1, -1, -1, -1, -1});
    });
    Function_Rebind("draw_text_colour", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      if (argc < 8) return;
      Value text = Value::Of(args[2]);
      Recorded().texts.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), text.Text(),
                                  RValue_ToReal(&args[3]), RValue_ToReal(&args[4]), RValue_ToReal(&args[5]),
                                  RValue_ToReal(&args[6]), RValue_ToReal(&args[7])});
    });
    As(self, [] {
      Global(g::col_red2) = 219;
      Global(g::col_green2) = 124836;
      Global(g::col_yellow1) = 52479;
      Global(g::col_brown1) = 1648710;
      Global(g::col_message) = "^7";
      Global(g::col_weapon) = "^2";
      Global(g::col_lobby_green) = "^4";
      Global(g::global_emitter) = 7;
      Global(g::cl_text_list) = ListCreate();
      Global(g::cl_tcol_list) = ListCreate();
      Global(g::cl_width_list) = ListCreate();
    });
  }

  void TearDown() override {
    hud::SetOtherScriptHook(nullptr);
    GameTest::TearDown();
  }

  // The pieces of each row of a row store (an array or a list of list ids).
  std::vector<std::vector<Value>> Rows(CInstance* panel, v::Instance store, bool listOfRows) {
    std::vector<std::vector<Value>> rows;
    As(panel, [&] {
      Value lists = Self(store);
      int32_t n = listOfRows ? ListSize(lists) : Self(v::max_lines).Int();
      for (int32_t r = 0; r < n; ++r) rows.push_back(ListValues(listOfRows ? ListGet(lists, r) : lists[r]));
    });
    return rows;
  }

  // A panel instance with an empty store of `rows` rows, as its Create event
  // leaves it: an array of row lists (console, lobby) or a list of them.
  // The lobby is placed without its Create, which would start its network
  // machinery; only its chat store matters here.
  CInstance* Panel(int32_t object, int32_t rows, std::initializer_list<v::Instance> stores, bool listOfRows) {
    CInstance* panel = object == velmorant::res::object::obj_lobby ? g_WorldGame.room->AddInstance(0, 0, object)
                                                                   : InstanceOf(InstanceCreate(0, 0, object));
    As(panel, [&] {
      for (v::Instance store : stores) {
        if (listOfRows) Self(store) = ListCreate();
        for (int32_t r = 0; r < rows; ++r) {
          if (listOfRows) {
            ListAdd(Self(store), ListCreate());
          } else {
            Self(store).Set(r, ListCreate());
          }
        }
      }
      Self(v::line) = 0;
      Self(v::max_lines) = rows;
    });
    return panel;
  }

  // Adds a player to the registry (Client_Lists must have run).
  void Register(double computer, const char* name, double team = 0, double kills = 0, double wins = 0) {
    Run(Add_Client_To_List, {computer, "10.0.0.1", 6510, name, 40, 0, 0, kills, wins, 0, 0, 3, team});
  }

  std::vector<std::string> calls;

  static std::vector<Value> Texts(std::initializer_list<const char*> texts) {
    std::vector<Value> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
  }
};

}  // namespace gametest
