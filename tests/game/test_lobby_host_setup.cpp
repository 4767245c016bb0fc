// The host set-up form: what it shows from last_lobby.ini (missing, stored,
// damaged), the file MAKE IT writes, the address check and the lobby it
// creates, the map-sequence editor's repairs, and REMAKE IT on a running
// lobby with a lowered player limit.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/lobby/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/taunts/taunts.h"
#include "lobby_fixture.h"
#include "runner/world/object.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

using IniMap = std::map<std::string, std::map<std::string, std::string>>;

class HostSetup : public UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    CaptureLobbyOutside();
    Function_Rebind("draw_text", RecordCall);
    Function_Rebind("network_send_udp", CaptureUdp);
    Function_Rebind("network_send_udp_raw", CaptureUdp);
    sent().clear();
    As(self, [] {
      // The interface emitters the start-up makes, and this copy's number.
      Global(g::global_emitter) = Call(bi::audio_emitter_create);
      Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
      Global(g::computer_name) = 500;
      Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
      Packet_Number_Create_List({});
      Packet_Number_Reset({});
    });
  }

  struct Sent {
    int port;
    Bytes bytes;
  };
  static std::vector<Sent>& sent() {
    static std::vector<Sent> s;
    return s;
  }
  static void CaptureUdp(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    sent().push_back({Value::Of(args[2]).Int(), Written(Value::Of(args[3]))});
    *result = MakeReal(1);
  }

  // The lobby of a copy that hosts.
  CInstance* OpenHostLobby() {
    CInstance* lobby = nullptr;
    As(self, [&] {
      Global(g::iamserver) = 1;
      Global(g::udp_socket) = 3;
      Global(g::player_name) = "Holly";
      Global(g::col_message) = "^7";
      lobby = InstanceOf(InstanceCreate(0, 0, obj::obj_lobby));
    });
    return lobby;
  }
  CInstance* OpenForm() {
    CInstance* form = nullptr;
    As(self, [&] { form = InstanceOf(InstanceCreate(0, 0, obj::obj_create_game)); });
    return form;
  }
  Value Var(CInstance* i, v::Instance var) {
    Value out;
    As(self, [&] { out = Of(i, var).Get(); });
    return out;
  }
  Value Elem(CInstance* i, v::Instance var, int n) { return Var(i, var)[n]; }
  CInstance* Widget(CInstance* form, int n) { return InstanceOf(Elem(form, v::inst, n)); }

  // One frame of the screen: the widgets (depth -2), the form (-3), then
  // the sequence editor (-20), as the room draws them.
  void DrawScreen(CInstance* form) {
    Frame();
    Recorded().clear();
    std::vector<CInstance*> widgets;
    for (int n = 0; n < 14; ++n) {
      if (n != 2 && n != 6 && InstanceExists(Elem(form, v::inst, n))) widgets.push_back(Widget(form, n));
    }
    CInstance* maps = InstanceExists(Elem(form, v::inst, 2)) ? Widget(form, 2) : nullptr;
    for (CInstance* w : widgets) PerformEventOnInstance(w, w, kEventDraw, 0);
    if (InstanceExists(form->id)) PerformEventOnInstance(form, form, kEventDraw, 0);
    if (maps && InstanceExists(maps->id)) PerformEventOnInstance(maps, maps, kEventDraw, 0);
  }
  void Click(CInstance* form, int x, int y) {
    MouseAt(x, y);
    Release();
    DrawScreen(form);
    Press();
    DrawScreen(form);
    Release();
  }
  void ClickMakeIt(CInstance* form) { Click(form, 925, 580); }
  // The address fetchers have finished.
  void FetchersDone() {
    As(self, [&] {
      With(obj::obj_fetch_local_ip, [] { InstanceDestroy(); });
      With(obj::obj_fetch_internet_ip, [] { InstanceDestroy(); });
    });
  }

  void WriteFile(const std::string& text) { std::ofstream(folder / "last_lobby.ini", std::ios::binary) << text; }
  std::string ReadFile() {
    std::ifstream in(folder / "last_lobby.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  IniMap ParseFile() {
    IniMap out;
    std::istringstream in(ReadFile());
    std::string line, section;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line[0] == '[') {
        section = line.substr(1, line.find(']') - 1);
        out[section];
        continue;
      }
      size_t eq = line.find('=');
      std::string value = line.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      out[section][line.substr(0, eq)] = value;
    }
    return out;
  }
};

// Selector positions and tick values as the form shows them.
struct Shown {
  std::string name, message, password;
  int time, victories, players, warmup, weather, taunts_allowed;
  int friendly, crazy, rockets, taunts, gore;
};

Shown Read(HostSetup& t, CInstance* form) {
  auto def = [&](int widget, int box) { return t.Elem(t.Widget(form, widget), v::def, box).Int(); };
  auto pos = [&](int list) { return t.Elem(form, v::list_default, list).Int(); };
  return Shown{t.Var(t.Widget(form, 0), v::tttmyText).Text(),
               t.Var(t.Widget(form, 1), v::tttmyText).Text(),
               t.Var(t.Widget(form, 7), v::tttmyText).Text(),
               pos(3),
               pos(4),
               pos(5),
               pos(7),
               pos(12),
               pos(14),
               def(9, 0),
               def(9, 1),
               def(9, 2),
               def(11, 0),
               def(13, 0)};
}

TEST_F(HostSetup, WithoutAFileTheFormShowsTheDefaultsAndEntryZeroOfTheSequence) {
  CInstance* form = OpenForm();
  DrawScreen(form);
  Shown s = Read(*this, form);
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.message, "");
  EXPECT_EQ(s.password, "");
  // "5" minutes, "10" victories, "8" players, "10" s warm-up, "snow is falling", "1" taunt.
  EXPECT_EQ(s.time, 2);
  EXPECT_EQ(s.victories, 1);
  EXPECT_EQ(s.players, 3);
  EXPECT_EQ(s.warmup, 1);
  EXPECT_EQ(s.weather, 1);
  EXPECT_EQ(s.taunts_allowed, 0);
  EXPECT_EQ(s.friendly, 1);
  EXPECT_EQ(s.crazy, 0);
  EXPECT_EQ(s.rockets, 0);
  EXPECT_EQ(s.taunts, 0);
  EXPECT_EQ(s.gore, 1);
  for (int e = 0; e < 10; ++e) EXPECT_EQ(Elem(form, v::map_active_arr, e), e == 0 ? 1 : 0) << "entry " << e;
  EXPECT_EQ(Var(form, v::updating), 0);
  EXPECT_EQ(Global(g::iamserver), 1);
  EXPECT_TRUE(InstanceExists(obj::obj_fetch_local_ip));
  EXPECT_TRUE(InstanceExists(obj::obj_fetch_internet_ip));
  // "Taunts allowed" is greyed out while "Taunts active" is unticked.
  EXPECT_EQ(Var(Widget(form, 12), v::display), 0);
}

TEST_F(HostSetup, MakeItWritesTheWholeFileAndTheNextFormReadsItBack) {
  CInstance* form = OpenForm();
  DrawScreen(form);
  As(self, [&] {
    Of(Widget(form, 0), v::tttmyText) = "Santa's (big) game.";
    Of(Widget(form, 1), v::tttmyText) = "hello all";
    Of(Widget(form, 7), v::tttmyText) = "sleigh";
    Of(form, v::list_default).Set(3, 4);
    Of(form, v::list_default).Set(5, 0);
    Of(form, v::list_default).Set(12, 7);
    Of(form, v::map_active_arr).Set(0, 0);
    Of(form, v::map_active_arr).Set(3, 1);
    Of(form, v::map_map_arr).Set(3, 2);
    Of(form, v::map_type_arr).Set(3, 7);
  });
  ClickMakeIt(form);
  ASSERT_TRUE(std::filesystem::exists(folder / "last_lobby.ini"));
  IniMap file = ParseFile();
  EXPECT_EQ(file["map_seq"].size(), 30u);
  EXPECT_EQ(file["lobby"].size(), 14u);
  EXPECT_EQ(file["lobby"]["name"], "Santa's (big) game.");
  EXPECT_EQ(file["lobby"]["pword"], "sleigh");
  EXPECT_EQ(file["lobby"]["time"], "4");
  EXPECT_EQ(file["lobby"]["max_play"], "0");
  EXPECT_EQ(file["lobby"]["friendly"], "1");
  EXPECT_EQ(file["map_seq"]["map3_active"], "1");
  EXPECT_EQ(file["map_seq"]["map3_map"], "2");
  EXPECT_EQ(file["map_seq"]["map0_active"], "0");
  // The set-up takes its map and type from the first active entry.
  EXPECT_EQ(Var(form, v::game_maps), 2);
  EXPECT_EQ(Var(form, v::game_type), 7);
  EXPECT_EQ(Var(form, v::checking_connections), 1);

  // A new session's form shows the stored set-up.
  As(self, [&] {
    With(obj::obj_create_game, [] { InstanceDestroy(); });
    Global(g::iamserver) = 0;
  });
  CInstance* again = OpenForm();
  DrawScreen(again);
  Shown s = Read(*this, again);
  EXPECT_EQ(s.name, "Santa's (big) game.");
  EXPECT_EQ(s.message, "hello all");
  EXPECT_EQ(s.password, "sleigh");
  EXPECT_EQ(s.time, 4);
  EXPECT_EQ(s.players, 0);
  EXPECT_EQ(s.weather, 7);
  EXPECT_EQ(Elem(again, v::map_active_arr, 3), 1);
  EXPECT_EQ(Elem(again, v::map_type_arr, 3), 7);
}

TEST_F(HostSetup, StoredValuesAreFilteredAndOutOfRangeOnesFallBackToTheDefaults) {
  WriteFile(
      "[lobby]\nname=\"ok.name~\"\npword=\"a.b\"\ntime=\"7\"\nmax_vic=\"x\"\nmax_play=\"1\"\n"
      "friendly=\"2\"\ncrazy=\"1\"\ngore=\"0\"\ntaunts=\"1\"\n[map_seq]\nmap0_active=\"0\"\n");
  CInstance* form = OpenForm();
  DrawScreen(form);
  Shown s = Read(*this, form);
  EXPECT_EQ(s.name, "ok.name~");
  EXPECT_EQ(s.password, "ab");  // the narrower set drops the full stop
  EXPECT_EQ(s.time, 2);         // position 7 is past the seven entries
  EXPECT_EQ(s.victories, 1);
  EXPECT_EQ(s.players, 1);
  EXPECT_EQ(s.friendly, 1);  // 2 is no flag: the default stays
  EXPECT_EQ(s.crazy, 1);
  EXPECT_EQ(s.gore, 0);
  EXPECT_EQ(Var(Widget(form, 12), v::display), 1);
  EXPECT_EQ(Elem(form, v::map_active_arr, 0), 1);  // no active entry: entry 0 plays
}

TEST_F(HostSetup, ADamagedFileIsRefusedWholeAndKeptAsItIs) {
  const std::string damaged = std::string("[lobby]\nname=\"kept\"\npword=\"x\0y\"\n", 31) + "\x01\x02garbage";
  WriteFile(damaged);
  CInstance* form = OpenForm();
  DrawScreen(form);
  Shown s = Read(*this, form);
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.time, 2);
  EXPECT_EQ(ReadFile(), damaged);

  const std::string noKeys = "[lobby]\nthis line is no key\nname=\"x\"\n";
  WriteFile(noKeys);
  As(self, [&] {
    With(obj::obj_create_game, [] { InstanceDestroy(); });
    Global(g::iamserver) = 0;
  });
  CInstance* again = OpenForm();
  DrawScreen(again);
  EXPECT_EQ(Read(*this, again).name, "");
}

TEST_F(HostSetup, TheLobbyIsCreatedFifteenFramesAfterTheAddressCheck) {
  CInstance* form = OpenForm();
  DrawScreen(form);
  As(self, [&] { Of(Widget(form, 0), v::tttmyText) = "North"; });
  ClickMakeIt(form);
  // A fetcher still at work holds the check on its box; CANCEL makes the form usable again.
  DrawScreen(form);
  EXPECT_EQ(Var(form, v::on_step), 0.1);
  EXPECT_FALSE(InstanceExists(obj::obj_lobby));

  FetchersDone();
  int frames = 0;
  while (InstanceExists(form->id) && frames < 40) {
    DrawScreen(form);
    ++frames;
  }
  // One frame passes stage 0.1, the next ends the check and counts the first of fifteen.
  EXPECT_EQ(frames, 16);
  ASSERT_TRUE(InstanceExists(obj::obj_lobby));
  EXPECT_EQ(Target(obj::obj_lobby, v::game_name).Get(), "North");
  EXPECT_EQ(Target(obj::obj_lobby, v::game_players).Get(), 3);
  EXPECT_EQ(Target(obj::obj_lobby, v::game_maps).Get(), 0);
  EXPECT_EQ(Global(g::iamserver), 1);
  EXPECT_FALSE(InstanceExists(obj::obj_create_game__input));
  EXPECT_FALSE(InstanceExists(obj::obj_create_game__maps));
}

TEST_F(HostSetup, EscapeClosesTheFormButNotWhileTheSequenceEditorIsOpen) {
  CInstance* form = OpenForm();
  DrawScreen(form);
  As(self, [&] { Of(Widget(form, 2), v::active) = 1; });
  KeyDown(27);
  DrawScreen(form);
  KeyUp(27);
  // The editor took the Escape for itself and closed; the form stays.
  EXPECT_TRUE(InstanceExists(form->id));
  EXPECT_EQ(Var(Widget(form, 2), v::active), 0);
  DrawScreen(form);
  KeyDown(27);
  DrawScreen(form);
  EXPECT_FALSE(InstanceExists(obj::obj_create_game));
  EXPECT_FALSE(InstanceExists(obj::obj_create_game__select));
  // A new match given up goes back to the server browser.
  EXPECT_TRUE(InstanceExists(obj::obj_serverlist));
  EXPECT_EQ(Global(g::iamserver), 0);
}

TEST_F(HostSetup, SequenceEditorRepairsPairsTheMapDoesNotSupport) {
  CInstance* form = OpenForm();
  DrawScreen(form);
  CInstance* maps = Widget(form, 2);
  As(self, [&] { Of(maps, v::active) = 1; });
  DrawScreen(form);
  const double mx = Var(maps, v::map_x).Real(), my = Var(maps, v::map_y).Real();
  const int row = 1;
  const int y = static_cast<int>(my + 110 + 36 * row + 8);
  // Type arrow left on "Free For All" wraps to the last type, which only map 2 has.
  Click(form, static_cast<int>(mx + 326 + 8), y);
  EXPECT_EQ(Elem(form, v::map_type_arr, row), 7);
  EXPECT_EQ(Elem(form, v::map_map_arr, row), 2);
  EXPECT_EQ(Elem(form, v::map_active_arr, row), 1);  // an arrow ticks its entry
  // Map arrow right from map 2 wraps to map 0, which takes its first type.
  Click(form, static_cast<int>(mx + 271 + 8), y);
  EXPECT_EQ(Elem(form, v::map_map_arr, row), 0);
  EXPECT_EQ(Elem(form, v::map_type_arr, row), 1);
}

TEST_F(HostSetup, RemakeWithALowerLimitKicksTheNewestPlayersFirst) {
  CInstance* lobby = nullptr;
  As(self, [&] {
    Global(g::iamserver) = 1;
    Global(g::udp_socket) = 3;
    Global(g::player_name) = "host";
    lobby = InstanceOf(InstanceCreate(0, 0, obj::obj_lobby));  // the host's own row
    for (int n = 1; n < 6; ++n) {
      Add_Client_To_List({100 + n, "127.0.0.1", 27920 + n, "p" + std::to_string(n), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
  });
  As(lobby, [&] {
    Lobby_Set_Vars({lobby->id, "Old", "msg", 1, 2, 1, 3, 0, "", 1, 1, 0, 0, 1});
    Lobby_Add_Vars({lobby->id, 0, 0, 1});
  });
  ASSERT_EQ(ListSize(Global(g::cl_comp_name)), 6);
  CInstance* console = MakeConsole();
  (void)console;
  CInstance* form = OpenForm();
  EXPECT_EQ(Var(form, v::updating), 1);
  DrawScreen(form);
  EXPECT_EQ(Read(*this, form).players, 3);  // the lobby's own values
  As(self, [&] {
    Of(form, v::list_default).Set(5, 1);  // "4" players
    Of(Widget(form, 0), v::tttmyText) = "New";
  });
  ClickMakeIt(form);
  EXPECT_FALSE(InstanceExists(obj::obj_create_game));
  EXPECT_EQ(Of(lobby, v::game_name).Get(), "New");
  EXPECT_EQ(ListValues(Global(g::cl_comp_name)), (std::vector<Value>{500, 101, 102, 103}));
  std::vector<std::string> lines = ConsoleLines();
  std::vector<std::string> kicks;
  for (const std::string& l : lines) {
    if (l.find("Kicked player") != std::string::npos) kicks.push_back(l);
  }
  ASSERT_EQ(kicks.size(), 2u);
  EXPECT_EQ(kicks[0], "[SERVER]: Kicked player p5 giving reason: Client exceeds new game player limit");
  EXPECT_EQ(kicks[1], "[SERVER]: Kicked player p4 giving reason: Client exceeds new game player limit");
  // Message 27 to the five clients, then per kick one 16 and one 17 to each remaining client.
  std::vector<int> types;
  for (const Sent& s : sent()) types.push_back(s.bytes.size() > 6 ? s.bytes[6] : -1);
  EXPECT_EQ(types, (std::vector<int>{27, 27, 27, 27, 27, 16, 17, 17, 17, 17, 16, 17, 17, 17}));
  EXPECT_EQ(ParseFile()["lobby"]["max_play"], "1");
}

// ---- the lobby and the holding area ----

// The message types the captured datagrams carry: byte 6 of a host header,
// byte 2 of a client header.
std::vector<int> Types(const std::vector<HostSetup::Sent>& sent, size_t at) {
  std::vector<int> types;
  for (const HostSetup::Sent& s : sent) types.push_back(s.bytes.size() > at ? s.bytes[at] : -1);
  return types;
}

TEST_F(HostSetup, HostLobbyStartsWithItsOwnRowAndCountsDownToTheMatch) {
  CInstance* lobby = OpenHostLobby();
  ASSERT_EQ(ListSize(Global(g::cl_comp_name)), 1);
  EXPECT_EQ(ListValues(Global(g::cl_comp_name)), std::vector<Value>{500});
  As(lobby, [&] {
    EXPECT_EQ(Get_Arrived_In_Lobby_From_Position({0}), 1);
    std::string first;
    for (const Value& piece : ListValues(Self(v::line_on)[0])) first += piece.Text();
    EXPECT_NE(first.find("joined the lobby."), std::string::npos) << first;
    Lobby_Set_Vars({lobby->id, "North", "", 1, 2, 1, 3, 0, "", 1, 1, 0, 0, 1});
    Lobby_Add_Vars({lobby->id, 0, 0, 1});
    Add_Client_To_List({101, "127.0.0.1", 27921, "p1", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Self(v::ready) = 1;
  });
  Frame();
  Recorded().clear();
  PerformEventOnInstance(lobby, lobby, kEventDraw, 0);
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "You are HOST."), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Clients connected: 1 / 7"), texts.end());

  // Counting the first drawn frame as 0: 31 with 4, 3, 2, 1 and 0 at frames
  // 29, 59, 89, 119 and 149, and the match starts at frame 150.
  sent().clear();
  Of(lobby, v::ready_count) = 0;
  std::vector<std::pair<int, int>> countdown;
  int startFrame = -1;
  for (int frame = 0; frame < 160 && startFrame < 0; ++frame) {
    size_t before = sent().size();
    Frame();
    PerformEventOnInstance(lobby, lobby, kEventDraw, 0);
    for (size_t i = before; i < sent().size(); ++i) {
      if (sent()[i].bytes.size() > 7 && sent()[i].bytes[6] == 31) countdown.emplace_back(frame, sent()[i].bytes[7]);
    }
    if (Of(lobby, v::kill).Get() == 2) startFrame = frame;
  }
  EXPECT_EQ(countdown, (std::vector<std::pair<int, int>>{{29, 4}, {59, 3}, {89, 2}, {119, 1}, {149, 0}}));
  EXPECT_EQ(startFrame, 150);
}

// The lobby's big countdown number carries a caption: centred over the
// number, below the map preview and clear of the number's own outline, so
// the two read as one ("Starts in", 5).
TEST_F(HostSetup, TheCountdownNumberHasItsCaptionAboveIt) {
  CInstance* lobby = OpenHostLobby();
  As(lobby, [&] {
    Lobby_Set_Vars({lobby->id, "North", "", 1, 2, 1, 3, 0, "", 1, 1, 0, 0, 1});
    Lobby_Add_Vars({lobby->id, 0, 0, 1});
  });
  Frame();
  Recorded().clear();
  PerformEventOnInstance(lobby, lobby, kEventDraw, 0);
  const std::vector<DrawCall> faces = Calls("draw_text_colour"), texts = Calls("draw_text");
  // The number's face comes last, after its outline.
  const auto number = std::find_if(faces.rbegin(), faces.rend(), [](const DrawCall& c) { return c.Text(2) == "5"; });
  const auto caption = std::find_if(texts.begin(), texts.end(),
                                    [](const DrawCall& c) { return c.Text(2) == "Starts in"; });
  ASSERT_NE(number, faces.rend());
  ASSERT_NE(caption, texts.end());
  EXPECT_EQ(caption->Num(0), number->Num(0));  // both centred on one x
  As(self, [&] {
    Call(bi::draw_set_font, font::fnt_description_med);
    EXPECT_LE(caption->Num(1) + Call(bi::string_height, "Starts in").Real(), number->Num(1) - 1);
    std::vector<DrawCall> preview;
    for (const DrawCall& c : Calls("draw_background"))
      if (c.Num(1) > 700) preview.push_back(c);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_GE(caption->Num(1), preview[0].Num(2) + Call(bi::background_get_height, preview[0].Num(0)).Real());
  });
}

// A client's set-up request in the lobby is answered with 28 to it alone,
// ending with "no map running".
TEST_F(HostSetup, HostLobbyAnswersASetupRequestWithNoMapRunning) {
  CInstance* lobby = OpenHostLobby();
  As(lobby, [&] {
    Lobby_Set_Vars({lobby->id, "North", "", 1, 2, 1, 3, 0, "", 1, 1, 0, 0, 1});
    Lobby_Add_Vars({lobby->id, 0, 0, 1});
    Add_Client_To_List({101, "127.0.0.1", 27921, "p1", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Add_Client_To_List({102, "127.0.0.1", 27922, "p2", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    sent().clear();
    Send_Update_Game_Setup_Silent_To_Client({102});
  });
  ASSERT_EQ(sent().size(), 1u);
  const Bytes& quiet = sent()[0].bytes;
  EXPECT_EQ(sent()[0].port, 27922);
  ASSERT_GT(quiet.size(), 7u);
  EXPECT_EQ(quiet[2] | (quiet[3] << 8), 102);
  EXPECT_EQ(quiet[6], 28);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&quiet[7])), "North");
  EXPECT_EQ(quiet.back(), 0);
}

TEST_F(HostSetup, ClientLobbyAsksForTheSetupAndDeclaresASilentHostGone) {
  CInstance* lobby = nullptr;
  As(self, [&] {
    Global(g::iamserver) = 0;
    Global(g::udp_socket) = 3;
    Global(g::connected) = 1;
    Global(g::recognised) = 1;
    Global(g::host_comp_name) = 700;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = 27920;
    Client_Lists({});  // the holding area's registry
    lobby = InstanceOf(InstanceCreate(0, 0, obj::obj_lobby));
  });
  EXPECT_EQ(Types(sent(), 2), (std::vector<int>{5, 29}));
  const int64_t contact = ClockMs();
  auto step = [&] { PerformEventOnInstance(lobby, lobby, kEventStep, 0); };
  ClockMs() = contact + 30000;
  step();
  EXPECT_EQ(Of(lobby, v::host_left).Get(), 0);
  ClockMs() = contact + 30001;
  step();
  EXPECT_EQ(Of(lobby, v::host_left).Get(), 1);
  EXPECT_EQ(Global(g::connected), 0);
  EXPECT_FALSE(InstanceExists(obj::obj_host_left));
  step();
  EXPECT_TRUE(InstanceExists(obj::obj_host_left));
  step();
  int dialogs = 0;
  As(self, [&] { With(obj::obj_host_left, [&] { ++dialogs; }); });
  EXPECT_EQ(dialogs, 1);
}

TEST_F(HostSetup, HoldingAreaRetriesFiveTimesThenGivesUp) {
  CInstance* holding = nullptr;
  As(self, [&] {
    Global(g::udp_socket) = 3;
    Global(g::connected) = 1;
    Global(g::host_comp_name) = 700;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = 27920;
    holding = InstanceOf(InstanceCreate(0, 0, obj::obj_holding_area));
  });
  for (int attempt = 0; attempt < 6; ++attempt) {
    PerformEventOnInstance(holding, holding, kEventStep, 0);
    ClockMs() += 4001;
  }
  EXPECT_EQ(Types(sent(), 2), (std::vector<int>{93, 29, 93, 29, 93, 29, 93, 29, 93, 29}));
  EXPECT_EQ(Of(holding, v::failed).Get(), 1);
}

TEST_F(HostSetup, HoldingAreaHandsTheSetupToANewLobby) {
  CInstance* holding = nullptr;
  As(self, [&] {
    Global(g::udp_socket) = 3;
    Global(g::connected) = 1;
    Global(g::host_comp_name) = 700;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = 27920;
    holding = InstanceOf(InstanceCreate(0, 0, obj::obj_holding_area));
  });
  As(holding, [&] {
    Lobby_Set_Vars({holding->id, "North", "hi", 2, 3, 4, 1, 1, "", 2, 1, 0, 0, 5});
    Lobby_Add_Vars({holding->id, 1, 2, 0});
    Self(v::got_setup) = 1;
    Self(v::game_updated) = 1;
    Self(v::got_client_list) = 1;
    Add_Client_To_List({700, "127.0.0.1", 27920, "host", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Add_Client_To_List({500, "127.0.0.1", 27921, "me", 0, 0, 0, 0, 0, 0, 0, 0, 0});
  });
  PerformEventOnInstance(holding, holding, kEventStep, 0);
  EXPECT_FALSE(InstanceExists(obj::obj_holding_area));
  ASSERT_TRUE(InstanceExists(obj::obj_lobby));
  EXPECT_EQ(Target(obj::obj_lobby, v::game_name).Get(), "North");
  EXPECT_EQ(Target(obj::obj_lobby, v::game_maps).Get(), 1);
  EXPECT_EQ(Global(g::s_gname), "North");
  EXPECT_EQ(Global(g::recognised), 1);
}

// The direct-join tab: the typed address must have three dots with a digit
// on each side; a good one starts the attempt with message 119 at once.
TEST_F(HostSetup, DirectJoinChecksTheAddressAndSendsTheTypedPassword) {
  CInstance* browser = nullptr;
  As(self, [&] {
    Global(g::udp_socket) = -1;
    Global(g::player_name) = "Ann";
    Global(g::player_color) = 255;
    Global(g::player_team) = 1;
    Global(g::game_version) = "1.2";
    for (g::Global colour : {g::col_red1, g::col_red2, g::col_green1, g::col_green2, g::col_brown1, g::col_yellow1}) {
      Global(colour) = 255;
    }
    browser = InstanceOf(InstanceCreate(0, 0, obj::obj_serverlist));
    With(obj::obj_make_master_connection, [] { InstanceDestroy(); });  // its check has ended
    Of(browser, v::list_default).Set(1, 2);                            // the "Specify" tab
  });
  auto draw = [&] {
    Frame();
    PerformEventOnInstance(browser, browser, kEventDraw, 0);
    As(self,
       [] { With(obj::obj_specify, [] { PerformEventOnInstance(SelfInstance(), SelfInstance(), kEventDraw, 0); }); });
  };
  draw();
  ASSERT_TRUE(InstanceExists(obj::obj_specify));
  struct Case {
    const char* address;
    bool starts;
  };
  const Case cases[] = {{"1.2.3", false},  {".1.2.3", false},    {"1..2.3", false},
                        {"1.2.3.", false}, {"1.2.3.4.5", false}, {"999.1.1.1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    sent().clear();
    As(self, [&] {
      Of(browser, v::request_join) = 0;
      Of(browser, v::join_server) = 0;
      Of(InstanceOf(Of(browser, v::spc1).Get()), v::tttmyText) = c.address;
      Of(InstanceOf(Of(browser, v::spc3).Get()), v::tttmyText) = "sleigh";
    });
    MouseAt(910, 40);
    Release();
    draw();
    Press();
    draw();
    Release();
    EXPECT_EQ(Of(browser, v::request_join).Get() == 1, c.starts);
    EXPECT_EQ(sent().size(), c.starts ? 1u : 0u);
  }
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].port, 27920);
  const Bytes expected = {500 & 0xFF, 500 >> 8, 119, 'A', 'n', 'n', 0,   255, 0,   0,   0, 1,
                          '1',        '.',      '2', 0,   's', 'l', 'e', 'i', 'g', 'h', 0};
  EXPECT_EQ(sent()[0].bytes, expected);
}

// A list without a row says so in the middle of its window, as the search
// stands: still searching the local network, nothing found, nothing of the
// chosen game type; the direct-join tab says how to join; a listed row
// leaves the window to the rows, and so does a box over the browser.
TEST_F(HostSetup, AnEmptyServerListSaysWhy) {
  CInstance* browser = nullptr;
  As(self, [&] {
    Global(g::udp_socket) = -1;
    browser = InstanceOf(InstanceCreate(0, 0, obj::obj_serverlist));
    With(obj::obj_make_master_connection, [] { InstanceDestroy(); });
  });
  auto set = [&](v::Instance var, const Value& value) { As(self, [&] { Of(browser, var) = value; }); };
  auto addRow = [&](int type) {
    As(browser, [&] {
      ListAdd(Self(v::list_ip), "127.0.0.1");
      ListAdd(Self(v::list_type), type);
      const Value pieces = ListCreate(), colours = ListCreate(), widths = ListCreate();
      ListAdd(pieces, "North");
      ListAdd(colours, -1);
      ListAdd(widths, 40);
      ListAdd(Self(v::list_name_list), pieces);
      ListAdd(Self(v::list_name_col), colours);
      ListAdd(Self(v::list_name_space), widths);
      for (v::Instance list : {v::list_name, v::list_type_name, v::list_map_name, v::list_host_name})
        ListAdd(Self(list), "Icebox 1");
      for (v::Instance list : {v::list_play, v::list_max, v::list_pass, v::list_ping, v::list_port, v::list_ping_time})
        ListAdd(Self(list), 0);
      ListAdd(Self(v::list_selected), -1);
    });
  };
  // The status line and the hint, centred on the list's middle (x 492).
  auto lines = [&] {
    Frame();
    PerformEventOnInstance(browser, browser, kEventDraw, 0);
    std::vector<std::string> out;
    for (const DrawCall& c : Calls("draw_text"))
      if (c.Num(0) == 492) out.push_back(c.Text(2));
    return out;
  };
  using Lines = std::vector<std::string>;
  const Lines none = {"No servers found.", "REFRESH searches again; CREATE hosts a game of your own."};
  EXPECT_EQ(lines(), none);  // the Internet tab
  Of(browser, v::list_default).Set(1, 1);
  set(v::cast_times, 1);
  set(v::cast_times_max, 3);
  EXPECT_EQ(lines(), Lines{"Searching the local network for servers..."});
  set(v::cast_times, 3);
  EXPECT_EQ(lines(), none);
  addRow(1);
  Of(browser, v::list_default).Set(2, 2);  // Team Death Match only
  EXPECT_EQ(lines(), (Lines{"No servers of this game type found.", "Choose another game type, or All."}));
  Of(browser, v::list_default).Set(2, 0);
  EXPECT_EQ(lines(), Lines{});
  Of(browser, v::list_default).Set(1, 2);
  EXPECT_EQ(lines(),
            (Lines{"Join a game by its address.", "Type the host's address and port above, then click JOIN."}));
  set(v::join_replied_full, 1);  // the server-full box is up: the list says nothing under it
  EXPECT_EQ(lines(), Lines{});
}

// The taunt transfer panel stands at the lobby's right edge only while a
// clip is being received or sent.
TEST_F(HostSetup, TheLobbyShowsTheTauntTransferPanelOnlyWhileAClipTravels) {
  CInstance* lobby = OpenHostLobby();
  As(lobby, [&] {
    Lobby_Set_Vars({lobby->id, "North", "", 1, 2, 1, 3, 0, "", 1, 1, 0, 0, 1});
    Lobby_Add_Vars({lobby->id, 0, 0, 1});
    Self(v::ready) = 0;
  });
  auto panelDrawn = [&] {
    Frame();
    Recorded().clear();
    PerformEventOnInstance(lobby, lobby, kEventDraw, 0);
    for (const DrawCall& c : Calls("draw_background"))
      if (c.Num(0) == bg::bg_ice_info) return true;
    return false;
  };
  As(self, [] {
    TauntTransferListsCreate();
    Global(g::transfer_dir) = 1;
    Global(g::transfer_min) = -20;
    Global(g::transfer_max) = -160;
    Global(g::transfer_stopped) = 1;
    Global(g::transfer_x) = -20;
    Global(g::taunts_allow) = 1;
  });
  EXPECT_FALSE(panelDrawn());
  // A download queued: a row in each of the queue's lists.
  static constexpr g::Global kQueue[] = {
      g::taunt_comp_name,    g::taunt_on,          g::taunt_chunk,       g::taunt_chunks_max, g::taunt_time_last_packet,
      g::taunt_time_timeout, g::taunt_time_second, g::taunt_time_number, g::taunt_pps,        g::taunt_fn};
  As(self, [] {
    for (g::Global list : kQueue) Call(bi::ds_list_add, Global(list), 0);
  });
  EXPECT_TRUE(panelDrawn());
  As(self, [] {
    for (g::Global list : kQueue) Call(bi::ds_list_clear, Global(list));
    for (g::Global list : kTauntUploadLists) Call(bi::ds_list_add, Global(list), 0);
  });
  EXPECT_TRUE(panelDrawn());
  As(self, [] { Global(g::taunts_allow) = 0; });
  EXPECT_FALSE(panelDrawn());
}

}  // namespace
}  // namespace gametest
