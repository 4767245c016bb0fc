// Pads at the program's start: a pad plugged in before the game starts is
// connected from the first frame, and the game hears of it through the
// System event, when the package's feature word offers pads to the game.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gamepads.h"
#include "runner/input/gamepad.h"
#include "tests/support/pad_events.h"
#include "tests/support/program_test.h"

namespace {

class OnePad : public platform::GamepadBackend {
 public:
  bool Load() override { return true; }
  bool GetState(int user, platform::PadState& out) override {
    out = {};
    return user == 0;
  }
  bool GetSubtype(int user, int& subtype) override {
    subtype = 1;
    return user == 0;
  }
  void SetVibration(int, uint16_t, uint16_t) override {}
};

void StepEvent(CInstance*, CInstance*) {}
ScriptLink g_scripts[] = {{"ksc_Object_obj_pads_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

// The pads named by the "gamepad discovered" events waiting.
std::vector<double> DiscoveredPads() {
  std::vector<double> out;
  for (const PostedPadEvent& e : PostedPadEvents())
    if (e.subtype == 75 && e.type == "gamepad discovered") out.push_back(e.pad);
  return out;
}

class ProgramGamepads : public ProgramTest {
 protected:
  void SetUp() override { platform::SetGamepadBackend(&pads_); }
  void TearDown() override {
    ProgramTest::TearDown();
    platform::SetGamepadBackend(nullptr);
  }
  OnePad pads_;
};

TEST_F(ProgramGamepads, APadPluggedInBeforeTheStartIsConnectedFromTheFirstFrame) {
  package::Game game = programrun::OneStepperGame("pads");
  game.header.functionClassMask = uint64_t{1} << 2;
  StartProgram(game, &g_descriptor);
  EXPECT_EQ(CallBuiltin("gamepad_is_connected", {0}, nullptr), 1);
  EXPECT_EQ(CallBuiltin("gamepad_is_connected", {1}, nullptr), 0);
  EXPECT_EQ(DiscoveredPads(), std::vector<double>{0}) << "the game's System event hears of pad 0 once";
}

TEST_F(ProgramGamepads, APackageThatOffersNoPadsNeverLooksForThem) {
  package::Game game = programrun::OneStepperGame("nopads");
  game.header.functionClassMask = ~(uint64_t{1} << 2);
  StartProgram(game, &g_descriptor);
  EXPECT_EQ(CallBuiltin("gamepad_is_connected", {0}, nullptr), 0);
  EXPECT_EQ(CallBuiltin("gamepad_is_supported", {}, nullptr), 1);
  EXPECT_TRUE(DiscoveredPads().empty());
}

}  // namespace
