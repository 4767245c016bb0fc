// The game fixture with the reads the combat tests share.
#pragma once

#include <vector>

#include "game_fixture.h"

namespace gametest {

// Emitters freed since the last TrackEmitters().
inline std::vector<double>& FreedEmitters() {
  static std::vector<double> freed;
  return freed;
}

// New emitters get distinct ids (500, 501, ...) and frees are recorded, so a
// test can follow which row's emitter went.
inline void TrackEmitters() {
  static double next = 500;
  next = 500;
  FreedEmitters().clear();
  Function_Rebind("audio_emitter_create",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(next++); });
  Function_Rebind("audio_emitter_free", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    FreedEmitters().push_back(RValue_ToReal(&args[0]));
  });
}

class CombatTest : public GameTest {
 protected:
  // An instance's variable, read as that instance.
  Value Var(CInstance* instance, v::Instance name) {
    Value out;
    As(instance, [&] { out = Self(name); });
    return out;
  }
};

}  // namespace gametest
