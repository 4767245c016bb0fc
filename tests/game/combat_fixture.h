// The game fixture with the reads the combat tests share.
#pragma once

#include "game_fixture.h"

namespace gametest {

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
