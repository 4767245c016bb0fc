// The game fixture with the HUD's outputs recorded: the sounds started, the
// texts drawn (draw_text, draw_text_colour), and a set of sounds that count as
// playing. The colour globals hold their start-up values.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "game/hud/scripts.h"
#include "game_fixture.h"
#include "runner/core/function_table.h"

namespace gametest {

namespace obj = velmorant::res::object;

struct DrawnText {
  double x, y;
  std::string text;
  double c1, c2, c3, c4, alpha;
};

struct HudRecord {
  std::vector<std::vector<double>> sounds;  // the arguments of each audio_play_sound_on
  std::vector<DrawnText> texts;
  std::set<double> playing;                 // sounds audio_is_playing reports
  double font = -2;                         // the last font draw_set_font selected
};

inline HudRecord& Recorded() {
  static HudRecord r;
  return r;
}

class HudTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Recorded() = HudRecord{};
    Function_Rebind("audio_play_sound_on", [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
      std::vector<double> a;
      for (int i = 0; i < argc; ++i) a.push_back(RValue_ToReal(&args[i]));
      Recorded().sounds.push_back(a);
      *result = MakeReal(1000 + static_cast<double>(Recorded().sounds.size()));
    });
    Function_Rebind("audio_is_playing", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      *result = MakeReal(Recorded().playing.count(RValue_ToReal(&args[0])) ? 1 : 0);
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
  CInstance* Panel(int32_t object, int32_t rows, std::initializer_list<v::Instance> stores, bool listOfRows) {
    CInstance* panel = InstanceOf(InstanceCreate(0, 0, object));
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

  static std::vector<Value> Texts(std::initializer_list<const char*> texts) {
    std::vector<Value> out;
    for (const char* t : texts) out.push_back(t);
    return out;
  }
};

}  // namespace gametest
