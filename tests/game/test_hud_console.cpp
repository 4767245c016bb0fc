// The console: opening and closing, its frame-rate sample, and a table of
// typed lines on the host and on clients with the rows, messages and state
// changes each gives.
#include <string>
#include <tuple>
#include <vector>

#include "hud_fixture.h"
#include "game/hud/console.h"

namespace gametest {
namespace {

// Fixture for the console tests. It registers three clients and makes one console instance. Tests
// then look at three things: the rows a typed line adds, the entries in calls, and the globals or
// instance variables afterwards.
class HudConsole : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Run(Client_Lists);
    Register(11111, "Host");
    Register(22222, "Elf");
    Register(33333, "Frost");
    As(self, [] {
      // The same id that Host was registered with, so a line such as "kick 11111" names the player
      // who typed it.
      Global(g::computer_name) = 11111;
      Global(g::local_ip) = "192.168.1.20";
      Global(g::client_port) = 27920;
      Global(g::internet_ip) = "203.0.113.9";
      Global(g::public_port) = 27921;
      Global(g::player_name) = "Host";
      // Red is the lowest byte: 0x1F gives 31, 0x20 gives 32 and 0x30 gives 48.
      Global(g::player_color) = 0x30201F;  // R 31, G 32, B 48
      Global(g::game_version) = "1.2";
      // Every test starts as an unconnected host. The client tests switch iamserver to 0
      // themselves.
      Global(g::iamserver) = 1;
      Global(g::connected) = 0;
    });
    console = InstanceOf(InstanceCreate(0, 0, obj::obj_console));
  }

  // Types a line and submits it; returns the console rows added.
  std::vector<std::string> Submit(const std::string& line) {
    As(console, [&] {
      // All rows are emptied and the row counter goes back to 0, so afterwards the counter is the
      // number of rows this one line added. Rows left from an earlier Submit would otherwise be
      // returned again.
      for (int32_t r = 0; r < Self(v::max_lines).Int(); ++r) ListClear(Self(v::line_on)[r]);
      Self(v::line) = 0;
      Self(v::tttmyText) = line;
      hud::ConsoleSubmit();
    });
    std::vector<std::string> added;
    As(console, [&] {
      for (int32_t r = 0; r < Self(v::line).Int(); ++r) {
        std::string row;
        // A row is a list of pieces. They are joined here, so the expected strings don't show
        // where one piece ends and the next begins.
        for (const Value& piece : ListValues(Self(v::line_on)[r])) row += piece.Text();
        added.push_back(row);
      }
    });
    return added;
  }
  // Puts the console in a match: a level controller whose local_player is a new player, with debug
  // mode set by the argument. Until this has run, playerId is unset and give_all answers that it
  // can only be used in-game.
  void StartMatch(bool cheats) {
    CInstance* level = InstanceOf(BareController());
    CInstance* player = InstanceOf(InstanceCreate(0, 0, obj::obj_player));
    As(player, [] {
      // Two weapons, so a give command that works logs one ammo call for weapon 0 and one for
      // weapon 1. The clip sizes differ, 30 and 8, to show that each weapon gets its own.
      Self(v::weapons_max) = 2;
      Self(v::weapon_clip).Set(0, 30);
      Self(v::weapon_clip).Set(1, 8);
    });
    playerId = Value(static_cast<double>(player->id));
    As(level, [&] { Self(v::local_player) = playerId; });
    As(console, [&] { Self(v::cheatmode) = cheats ? 1 : 0; });
  }
  void SetGlobal(g::Global var, const Value& value) {
    As(self, [&] { Global(var) = value; });
  }

  CInstance* console = nullptr;
  Value playerId;
};

TEST_F(HudConsole, HostWordsAnswerWithServerRowsAndChatGoesOut) {
  // Words match in any case but must start the line: " version" is sent as chat. "kick " with one
  // blank is chat too, while "kick   " goes on to the player lookup. Single dashes in an id drop
  // out, so "1-1111" is 11111, the host itself, but "12--345" is refused as a name. On the host
  // change_id is no command and goes out as chat.
  struct Case {
    const char* line;
    std::vector<std::string> rows;
    std::vector<std::string> calls;
  } cases[] = {
      {"VERSION", {"[SERVER] Game version is 1.2"}, {}},
      {"client_id", {"[SERVER] Client's unique id is 11111"}, {}},
      {"Lan_IP", {"[SERVER] Local IP address is 192.168.1.20:27920"}, {}},
      {"web_address", {"[SERVER] Public IP address is 203.0.113.9:27921"}, {}},
      {"player_color", {"[SERVER] Player RGB values are R:31 G:32 B:48"}, {}},
      {"player_name", {"[SERVER] Player name is Host"}, {}},
      {"fuck_off", {"[SERVER] No Thank You!"}, {}},
      {" version", {"Host says:  version"}, {"PlainToAll(22,11111,3, version,11)"}},
      {"hello all", {"Host says: hello all"}, {"PlainToAll(22,11111,3,hello all,11)"}},
      {"cheat_mode",
       {"Host says: Cheat mode is currently OFF"},
       {"PlainToAll(22,11111,3,Cheat mode is currently OFF,11)"}},
      {"kick",
       {"[SERVER] usage: KICK ? (for list of player ids). Then KICK [player id] (to kick player), ie KICK 01234"},
       {}},
      {"ban ?", {"[SERVER] [Host | 11111]  [Elf | 22222]  [Frost | 33333]  "}, {}},
      {"quietsleighbell", {"[SERVER] Can only be used in-game."}, {}},
      {"give_all", {"[SERVER] Can only be used in-game."}, {}},
      {"kick ", {"Host says: kick "}, {"PlainToAll(22,11111,3,kick ,11)"}},
      {"kick   ", {"[SERVER] Can't find that player id"}, {}},
      {"kick elf", {"[SERVER] You need to supply a player id, not a player name. Type KICK for help"}, {}},
      {"kick 12--345", {"[SERVER] You need to supply a player id, not a player name. Type KICK for help"}, {}},
      {"kick 11111", {"[SERVER] That's silly.. You can't kick yourself!"}, {}},
      {"BAN 1-1111", {"[SERVER] That's silly.. You can't ban yourself, you're a little angel!"}, {}},
      {"ban 99999", {"[SERVER] Can't find that player id"}, {}},
      {"change_id 5", {"Host says: change_id 5"}, {"PlainToAll(22,11111,3,change_id 5,11)"}},
  };
  // The rows run one after another on the same console and client list; only calls is cleared in
  // between. A row that changed state would affect the ones after it.
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(Submit(c.line), c.rows) << c.line;
    EXPECT_EQ(calls, c.calls) << c.line;
  }
  // The host's change_id line went out as chat, so the id must still be the one from SetUp.
  EXPECT_EQ(Global(g::computer_name).Get(), Value(11111));
}

TEST_F(HudConsole, PublicAddressWithoutAKnownPortIsAnsweredWithoutOne) {
  // A port of -1 counts as unknown. The answer then leaves out the colon as well as the number.
  Global(g::public_port) = -1;
  EXPECT_EQ(Submit("public_address"), (std::vector<std::string>{"[SERVER] Public IP address is 203.0.113.9"}));
}

TEST_F(HudConsole, KickAndBanTellEveryoneAndRemoveThePlayer) {
  Register(55555, "Holly");
  Register(66666, "Ivy");
  // The player list breaks after four entries: Ivy, the fifth, follows a carriage return but is
  // still in the same console row.
  EXPECT_EQ(Submit("kick ?"), (std::vector<std::string>{"[SERVER] [Host | 11111]  [Elf | 22222]  [Frost | 33333]  "
                                                        "[Holly | 55555]  \r[Ivy | 66666]  "}));
  // The ban below expects exactly one notice to a bystander, so these two extra clients have to
  // leave first.
  Run(List_Remove_Client_From_Comp_Name, {55555});
  Run(List_Remove_Client_From_Comp_Name, {66666});
  calls.clear();

  // In the lobby: unreliable notices, the other clients first.
  EXPECT_EQ(Submit("KICK 2 2 2 2 2"),
            (std::vector<std::string>{"[SERVER] Player to kick is [Elf | 22222]  ", "Elf was kicked. ", "[SERVER] "}));
  // The blanks in "2 2 2 2 2" drop out, which gives the id 22222. One call covers everyone but
  // Elf, and Elf's own notice comes second.
  EXPECT_EQ(calls, (std::vector<std::string>{"PlainToAllExcept(17,22222,,11,22222,3)", "PlainToClient(16,22222,,11)"}));
  EXPECT_EQ(Run(Get_Client_Exists, {22222}), Value(0));

  // In a match: reliable notices to the others, the ban file before the row goes.
  Register(44444, "Sprout");
  StartMatch(false);
  calls.clear();
  EXPECT_EQ(Submit("ban 33-333"), (std::vector<std::string>{"[SERVER] Player to ban is [Frost | 33333]  ",
                                                            "Frost was banned from this server. ", "[SERVER] "}));
  // The order is the reverse of the lobby's: the banned player is told first, then 44444, and
  // Ban_Add comes last. The dash in "33-333" has dropped out of the id.
  EXPECT_EQ(calls, (std::vector<std::string>{"PlainToClient(130,33333)", "ReliableToClient(131,44444,33333,3)",
                                             "Ban_Add(33333)"}));
  EXPECT_EQ(Run(Get_Client_Exists, {33333}), Value(0));
  // Sprout was only told about the ban and must stay registered.
  EXPECT_EQ(Run(Get_Client_Exists, {44444}), Value(1));
}

TEST_F(HudConsole, DebugWordAndGiveCommandsOnlyInAMatch) {
  StartMatch(false);
  EXPECT_EQ(Submit("give_all"),
            (std::vector<std::string>{"[SERVER] Command unavailable. You have not enabled debug mode."}));
  // The word is matched in any case. It turns on the mode whose absence made give_all fail just
  // above.
  EXPECT_EQ(Submit("QuietSleighBell"), (std::vector<std::string>{"[SERVER] Debug mode enabled."}));
  calls.clear();
  EXPECT_EQ(Submit("cheat_mode"), (std::vector<std::string>{"Host says: Cheat mode is currently ON"}));
  calls.clear();
  // The player's id is given out at run time, so the expected call texts are built from it.
  const std::string p = playerId.Text();
  EXPECT_EQ(Submit("give_all"), (std::vector<std::string>{"[SERVER] Given ALL Ammo."}));
  // give_all adds 10 to each weapon of the local player and sends nothing to the clients.
  EXPECT_EQ(calls, (std::vector<std::string>{"Add_Weapon_Or_Ammo_Forced_Amount(" + p + ",0,10)",
                                             "Add_Weapon_Or_Ammo_Forced_Amount(" + p + ",1,10)"}));
  calls.clear();
  EXPECT_EQ(Submit("give_all_to_all"), (std::vector<std::string>{"[SERVER] Given ALL Ammo."}));
  // For everyone the amount is 200 instead of 10. For each weapon the message to the clients goes
  // out before the local player's ammo is added.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "ReliableToAll(86,0,1,200,1)", "Add_Weapon_Or_Ammo_Forced_Amount(" + p + ",0,200)",
                       "ReliableToAll(86,1,1,200,1)", "Add_Weapon_Or_Ammo_Forced_Amount(" + p + ",1,200)"}));
  calls.clear();
  EXPECT_EQ(Submit("give_unlimited 1"), (std::vector<std::string>{"[SERVER] Infinite Ammo Given."}));
  // One message announces the switch, then each weapon gets one clip, the 30 and 8 set in
  // StartMatch.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"ReliableToAll(113,1,1)", "Add_Weapon_Or_Ammo_Forced_Amount(" + p + ",0,30)",
                                      "Add_Weapon_Or_Ammo_Forced_Amount(" + p + ",1,8)"}));
  As(InstanceOf(playerId), [] { EXPECT_EQ(Self(v::weapon_unlimited)[1], Value(1)); });
  calls.clear();
  EXPECT_EQ(Submit("give_unlimited 0"), (std::vector<std::string>{"[SERVER] Infinite Ammo REVOKED."}));
  // Revoking sends the message with 0 and adds no ammo.
  EXPECT_EQ(calls, (std::vector<std::string>{"ReliableToAll(113,0,1)"}));
  As(InstanceOf(playerId), [] { EXPECT_EQ(Self(v::weapon_unlimited)[0], Value(0)); });
  // With a trailing blank but no value the command answers with its usage and doesn't go out as
  // chat.
  EXPECT_EQ(
      Submit("give_unlimited "),
      (std::vector<std::string>{"[SERVER] usage: GIVE UNLIMITED (boolean switch| off / on). ie GIVE UNLIMITED 1"}));
}

TEST_F(HudConsole, ClientLinesChangeIdRequestStartOrChat) {
  SetGlobal(g::iamserver, 0);
  // Connected chat goes to the host and adds no row here; unconnected chat is only echoed.
  // change_id takes whole numbers from 10000 to 65535: 9999, 65536 and 12345.5 are refused. A
  // refused value comes back alone as the row, in lower case, so "Elf" gives "elf", and the id
  // stays 11111.
  struct Case {
    const char* line;
    bool connected;
    std::vector<std::string> rows;
    std::vector<std::string> calls;
    double computer;  // computer_name afterwards
  } cases[] = {
      {"hello", false, {"hello"}, {}, 11111},
      {"hello", true, {}, {"PlainToHost(23,hello,11)"}, 11111},
      {"version", true, {"Game version is 1.2"}, {}, 11111},
      {"cheat_mode", true, {}, {"PlainToHost(23,Cheat mode is currently OFF,11)"}, 11111},
      {"kick 22222", true, {}, {"PlainToHost(23,kick 22222,11)"}, 11111},
      {"client_force_server_start", false, {"client_force_server_start"}, {}, 11111},
      {"change_id ", true, {}, {"PlainToHost(23,change_id ,11)"}, 11111},
      {"change_id 65536", true, {"65536"}, {}, 11111},
      {"Change_ID Elf", true, {"elf"}, {}, 11111},
      {"change_id 65535", true, {"Computer ID changed to 65535"}, {}, 65535},
      {"change_id -7", false, {"-7"}, {}, 11111},
      {"change_id 0", false, {"0"}, {}, 11111},
      {"change_id 9999", false, {"9999"}, {}, 11111},
      {"change_id 12345.5", false, {"12345.5"}, {}, 11111},
      {"change_id 10000", false, {"Computer ID changed to 10000"}, {}, 10000},
  };
  for (const Case& c : cases) {
    calls.clear();
    // An accepted change_id overwrites the id, so it is reset for each row. Otherwise the row
    // after 65535 would start from 65535.
    SetGlobal(g::computer_name, 11111);
    SetGlobal(g::connected, c.connected ? 1 : 0);
    EXPECT_EQ(Submit(c.line), c.rows) << c.line;
    EXPECT_EQ(calls, c.calls) << c.line;
    EXPECT_EQ(Global(g::computer_name).Get(), Value(c.computer)) << c.line;
  }
}

TEST_F(HudConsole, ForcedStartOnlyFromTheLobbyOrTheEndOfAMatch) {
  SetGlobal(g::iamserver, 0);
  SetGlobal(g::connected, 1);
  CInstance* state = InstanceOf(InstanceCreate(0, 0, obj::obj_game_state));
  // A game state with end_of_game at 0 is a match still running: the line is echoed and no request
  // is sent.
  As(state, [] { Self(v::end_of_game) = 0; });
  EXPECT_EQ(Submit("client_force_server_start"), (std::vector<std::string>{"client_force_server_start"}));
  // calls isn't cleared in this test, so this also requires that nothing was logged during the
  // setup.
  EXPECT_TRUE(calls.empty());
  As(state, [] { Self(v::end_of_game) = 1; });
  // The echo keeps the capitals as typed although the word is matched in any case.
  EXPECT_EQ(Submit("CLIENT_FORCE_SERVER_START"),
            (std::vector<std::string>{"CLIENT_FORCE_SERVER_START", "request sent.."}));
  EXPECT_EQ(calls, (std::vector<std::string>{"PlainToHost(147)"}));
}

TEST_F(HudConsole, KeyTogglesTheConsoleAndFrameRateIsSampledEvery15Steps) {
  CInstance* level = InstanceOf(BareController());
  auto step = [&](bool key) {
    // With a level controller present, entry 10 of its contrl_active is the console key.
    As(level, [&] { Self(v::contrl_active).Set(10, key ? 1 : 0); });
    As(console, [] { ksc_Object_obj_console_Step_0(SelfInstance(), SelfInstance()); });
  };
  // Leftover text and a last typed character are planted so that opening the console has to clear
  // both.
  As(console, [] {
    Self(v::tttmyText) = "typed";
    SetBuiltin(bv::keyboard_lastchar, "q");
  });
  step(true);
  As(console, [] {
    EXPECT_EQ(Self(v::console_active), Value(1));
    EXPECT_EQ(Self(v::tttiAmSelected), Value(1));
    EXPECT_EQ(Self(v::tttmyText), Value(""));
    EXPECT_EQ(Builtin(bv::keyboard_lastchar), Value(""));
  });
  step(false);
  step(true);
  As(console, [] {
    EXPECT_EQ(Self(v::console_active), Value(0));
    EXPECT_EQ(Self(v::tttiAmSelected), Value(0));
    // All three steps count towards the sample, the one with the key up included.
    EXPECT_EQ(Self(v::fps_count), Value(3));
    // A marker value that shows when the sample is written. Three steps are done, so 11 more make
    // 14 and must leave it alone; the 12th makes 15, writes the rate and sets the count back to 0.
    Self(v::console_fps) = -1;
  });
  for (int i = 0; i < 11; ++i) step(false);
  As(console, [] { EXPECT_EQ(Self(v::console_fps), Value(-1)); });
  step(false);
  As(console, [] {
    EXPECT_NE(Self(v::console_fps), Value(-1));
    EXPECT_EQ(Self(v::fps_count), Value(0));
  });
}

TEST_F(HudConsole, OutsideAMatchTheRawKeyOpensTheConsole) {
  // Without the key table the default console key is used.
  Recorded().pressed = {223};
  As(console, [] { ksc_Object_obj_console_Step_0(SelfInstance(), SelfInstance()); });
  As(console, [] { EXPECT_EQ(Self(v::console_active), Value(1)); });
  // Entry 10 of cdef replaces the default key. 223 is still held in the next step, so the console
  // would close if that key still counted.
  As(self, [] { Global(g::cdef).Set(10, 192); });
  As(console, [] { ksc_Object_obj_console_Step_0(SelfInstance(), SelfInstance()); });
  As(console, [] { EXPECT_EQ(Self(v::console_active), Value(1)); });  // 223 is no longer the key
  Recorded().pressed = {192};
  As(console, [] { ksc_Object_obj_console_Step_0(SelfInstance(), SelfInstance()); });
  As(console, [] { EXPECT_EQ(Self(v::console_active), Value(0)); });
}

TEST_F(HudConsole, DrawShowsNothingWhileClosedAndTheRowsWhileOpen) {
  // The "^2" isn't drawn. It splits the row in two, and "cd" starts where the measured width of
  // "ab" ends.
  Run(Console_Add_Text, {"ab^2cd"});
  Run(Console_Add_Text, {"ef"});
  As(self, [] {
    Global(g::col_dark_green) = 0x000B00;
    Global(g::col_light_green) = 0x00FF00;
    Global(g::col_medium_green) = 0x006600;
  });
  auto draw = [&] { As(console, [] { ksc_Object_obj_console_Draw_0(SelfInstance(), SelfInstance()); }); };
  draw();
  EXPECT_TRUE(Recorded().texts.empty());
  As(console, [] { Self(v::console_active) = 1; });
  draw();
  // The expected positions come from the view, the line height and the font as they are at run
  // time, so the test holds no fixed screen size.
  double left = 0, top = 0, right = 0, pitch = 0, ab = 0;
  As(console, [&] {
    left = Builtin(bv::view_xview).Real();
    top = Builtin(bv::view_yview).Real();
    right = left + Builtin(bv::view_wview).Real();
    pitch = Self(v::line_height).Real();
    ab = Call(bi::string_width, "ab").Real();
  });
  std::vector<std::tuple<double, double, std::string>> drawn;
  // Only position and text are kept, so colours aren't compared. The order is: the rows from top
  // to bottom, then the frame rate.
  for (const DrawnText& t : Recorded().texts) drawn.emplace_back(t.x, t.y, t.text);
  EXPECT_EQ(drawn, (std::vector<std::tuple<double, double, std::string>>{{left + 2, top, "ab"},
                                                                         {left + 2 + ab, top, "cd"},
                                                                         {left + 2, top + pitch, "ef"},
                                                                         {right - 80, top + 2, "fps 0"}}));
}

TEST_F(HudConsole, TheOpenConsolesTypingLineIsAnEditableFieldOfAHundredCharacters) {
  // The field's arguments: x, y, width, maximum length, two numbers, and the
  // read-only flag last, which must be off while the console is open.
  std::vector<Value> field;
  // The hook sees other scripts by name and keeps the arguments of this one. If it is called more
  // than once, the last call counts.
  hud::SetOtherScriptHook([&](const std::string& name, const std::vector<Value>& args, Value*) {
    if (name == "write_text_ext_no_border_chat") field = args;
    return true;
  });
  As(self, [] {
    Global(g::col_dark_green) = 0x000B00;
    Global(g::col_light_green) = 0x00FF00;
    Global(g::col_medium_green) = 0x006600;
  });
  As(console, [] {
    Self(v::console_active) = 1;
    ksc_Object_obj_console_Draw_0(SelfInstance(), SelfInstance());
  });
  // ASSERT ends the test here if the field was never drawn, since reading entries 3 and 6 of an
  // empty vector would be out of range.
  ASSERT_EQ(field.size(), 7u);
  EXPECT_EQ(field[3], Value(100));
  EXPECT_EQ(field[6], Value(0));
}

}  // namespace
}  // namespace gametest
