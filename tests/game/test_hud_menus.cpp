// The in-game options menu (mouse, Escape, team change, return to lobby,
// quit) and the holder of the main menu.
#include "hud_fixture.h"

namespace gametest {
namespace {

using Page = std::pair<int, int>;  // level_on, item_on of the shown page

class HudMenus : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The menu's Draw event handles input as well as drawing, so the tests run it in full with
    // this drawing call made to do nothing.
    Function_Rebind("draw_sprite_stretched_ext", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    Run(Client_Lists);
    Register(11111, "Holly");
    As(self, [] {
      // The local player is the registered Holly, and is the host until a test sets iamserver to
      // 0.
      Global(g::computer_name) = 11111;
      Global(g::iamserver) = 1;
    });
    level = InstanceOf(BareController());
  }
  CInstance* Menu() {
    menu = InstanceOf(InstanceCreate(0, 0, obj::obj_ingame_options_new));
    return menu;
  }
  // One frame; `click` on entry `entry` of the shown page (-1: no click).
  void Frame(int entry = -1, bool escape = false) {
    if (entry >= 0) {
      As(menu, [&] {
        // One pixel inside the entry's top left corner. The entries start 150 left of and 100
        // above the centre, one text_height apart, counted from 0.
        Recorded().mouseX = Self(v::center_x).Real() - 150 + 1;
        Recorded().mouseY = Self(v::center_y).Real() - 100 + entry * Self(v::text_height).Real() + 1;
      });
    }
    Recorded().click = entry >= 0;
    Recorded().pressed = escape ? std::set<double>{27} : std::set<double>{};
    As(menu, [&] { ksc_Object_obj_ingame_options_new_Draw_64(menu, menu); });
    // Moves the pointer far off again, so that a later frame without a click points at no entry.
    Recorded().mouseX = Recorded().mouseY = -1000;
  }
  Page Shown() {
    Page page;
    As(menu, [&] { page = {Self(v::level_on).Int(), Self(v::item_on).Int()}; });
    return page;
  }

  CInstance* level = nullptr;
  CInstance* menu = nullptr;
};

TEST_F(HudMenus, EscapeOfTheOpeningPressDoesNotCloseTheMenu) {
  // The press is set before the menu is made, because making the menu is what clears it.
  Recorded().pressed = {27};
  Menu();
  EXPECT_EQ(Recorded().cleared, std::vector<double>{27});
  Recorded().click = false;
  As(menu, [&] { ksc_Object_obj_ingame_options_new_Draw_64(menu, menu); });
  EXPECT_TRUE(menu->Live());
}

TEST_F(HudMenus, MouseOpensPagesAndEscapeGoesBackThenCloses) {
  Menu();
  Frame(3);  // "Player"
  // On the first page item_on is one less than the entry clicked: entry 3 gives 2, and entry 1,
  // "Team", gives 0.
  EXPECT_EQ(Shown(), (Page{1, 2}));
  EXPECT_EQ(Recorded().click, false);  // the press was consumed
  Frame(-1, true);
  EXPECT_EQ(Shown(), (Page{0, 0}));
  // The 15 pixels under an entry select nothing.
  As(menu, [&] {
    Recorded().mouseX = Self(v::center_x).Real() - 149;
    // Ten pixels above the top of entry 2, so within the gap under entry 1; a hit there would have
    // shown page {1, 0}.
    Recorded().mouseY = Self(v::center_y).Real() - 100 + 2 * Self(v::text_height).Real() - 10;
  });
  Recorded().click = true;
  Recorded().pressed.clear();
  // Draws directly, since Frame would move the pointer onto an entry or take the click away.
  As(menu, [&] { ksc_Object_obj_ingame_options_new_Draw_64(menu, menu); });
  EXPECT_EQ(Shown(), (Page{0, 0}));
  Frame(-1, true);
  EXPECT_FALSE(menu->Live());
}

TEST_F(HudMenus, TeamChangeOnTheHostAndOnAClient) {
  Menu();
  Frame(1);  // "Team"
  Frame(1);  // "Green": already green, nothing happens
  EXPECT_TRUE(calls.empty());
  Frame(2);  // "Red"
  // The host changes the team at once and tells all the others; the page stays open.
  EXPECT_EQ(calls, std::vector<std::string>{"ReliableToAll(78,11111,3,1,1)"});
  EXPECT_EQ(Run(Get_Team_From_Comp_Name, {11111}), Value(1));
  EXPECT_EQ(Shown(), (Page{1, 0}));

  calls.clear();
  As(self, [] { Global(g::iamserver) = 0; });
  Frame(1);
  // A client only sends its request to the host.
  EXPECT_EQ(calls, std::vector<std::string>{"ReliableToHost(78,0,1)"});
  EXPECT_EQ(Run(Get_Team_From_Comp_Name, {11111}), Value(1));  // a client waits for the host
}

TEST_F(HudMenus, ReturnToLobbyOnlyForTheHost) {
  As(self, [] { Global(g::iamserver) = 0; });
  Menu();
  Frame(6);
  EXPECT_EQ(Shown(), (Page{0, 0}));  // grey on a client
  As(self, [] { Global(g::iamserver) = 1; });
  // The same click on the same open menu now works: iamserver is read as the menu runs, not kept
  // from when it was made.
  Frame(6);
  Frame(1);  // "Yes"
  As(level, [] {
    EXPECT_EQ(Self(v::return_to_lobby), Value(1));
    EXPECT_EQ(Self(v::kill), Value(1));
  });
  // "Yes" only sets flags on the controller and leaves the menu standing.
  EXPECT_TRUE(menu->Live());
}

TEST_F(HudMenus, QuitYesEndsTheMatchAndNoClosesTheMenu) {
  Menu();
  Frame(7);
  Frame(1);
  EXPECT_EQ(calls, std::vector<std::string>{"PlainToAll(24)"});
  As(level, [] { EXPECT_EQ(Self(v::kill), Value(1)); });
  EXPECT_TRUE(menu->Live());
  // "No" on the same page, which is still shown after "Yes".
  Frame(2);
  EXPECT_FALSE(menu->Live());
  As(self, [] { Global(g::iamserver) = 0; });
  calls.clear();
  // The first menu is gone, so a new one is needed; Frame works on the latest one made.
  Menu();
  Frame(7);
  Frame(1);
  EXPECT_EQ(calls, std::vector<std::string>{"PlainToHost(25)"});
}

TEST_F(HudMenus, HolderOpensOneMainMenuAndItsKillRemovesEvery) {
  CInstance* first = InstanceOf(InstanceCreate(0, 0, obj::obj_main_menu));
  CInstance* holder = InstanceOf(InstanceCreate(0, 0, obj::obj_ingame_options));
  int menus = 0;
  As(self, [&] { With(obj::obj_main_menu, [&] { ++menus; }); });
  // A main menu was there already, and the holder did not add a second.
  EXPECT_EQ(menus, 1);
  // A second menu, made past the holder, so that the kill has more than one to remove.
  InstanceCreate(0, 0, obj::obj_main_menu);
  auto step = [&] { As(holder, [&] { ksc_Object_obj_ingame_options_Step_0(holder, holder); }); };
  // A step without kill set changes nothing.
  step();
  EXPECT_TRUE(holder->Live());
  As(holder, [] { Self(v::kill) = 1; });
  step();
  EXPECT_FALSE(holder->Live());
  EXPECT_FALSE(first->Live());
  As(self, [] { EXPECT_FALSE(InstanceExists(obj::obj_main_menu)); });
}

}  // namespace
}  // namespace gametest
