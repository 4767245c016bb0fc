// The front end driven frame by frame: the boot chain from the first room's
// object to the main menu, the settings read from player_info.ini, the
// housekeeping of received files, the menu's pages under scripted input, key
// binding, and the update check's handling of the site's replies.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "game/common/resources.h"
#include "game/front_end/front_end.h"
#include "game/front_end/scripts.h"
#include "runner/net/net_hooks.h"
#include "runner/world/frame.h"
#include "runner/world/instance_vars.h"
#include "runner/world/object.h"
#include "game/net_core/scripts.h"
#include "net_fixture.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

// Requests, browser pages, display changes and console lines, as the
// built-ins were asked for them.
struct Outside {
  std::vector<std::string> requests, pages, lines;
  int displayResets = 0, fullscreenCalls = 0;
  double aaLevel = -1;      // the multisampling level of the last display reset
  bool fullScreen = false;  // the window's state as window_set_fullscreen left it
  int nextRequest = 40;
};
Outside& Out() {
  static Outside out;
  return out;
}
void FakeHttpGet(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Out().requests.push_back(Value::Of(args[0]).Text());
  *result = MakeReal(Out().nextRequest++);
}
void FakeUrlOpen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Out().pages.push_back(Value::Of(args[0]).Text());
  *result = MakeReal(1);
}
void FakeDebugMessage(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Out().lines.push_back(Value::Of(args[0]).Text());
  *result = MakeUndefined();
}
void FakeDisplayReset(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  ++Out().displayResets;
  Out().aaLevel = Value::Of(args[0]).Real();
  *result = MakeUndefined();
}
void FakeFullscreen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  ++Out().fullscreenCalls;
  Out().fullScreen = Value::Of(args[0]).Real() > 0.5;
  *result = MakeUndefined();
}
void FakeGetFullscreen(RValue* result, CInstance*, CInstance*, int, RValue*) {
  *result = MakeReal(Out().fullScreen ? 1 : 0);
}

std::string Today(int offsetDays = 0) {
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offsetDays) * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  return std::to_string(local.tm_year + 1900) + ":" + std::to_string(local.tm_mon + 1) + ":" +
         std::to_string(local.tm_mday);
}

int& NextResource() {
  static int next = 0;
  return next;
}
// Streams and sprites of the intro, numbered as they are made.
void FakeResource(RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(500 + NextResource()++); }

class FrontEnd : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Out() = Outside{};
    Function_Rebind("http_get", FakeHttpGet);
    Function_Rebind("url_open", FakeUrlOpen);
    Function_Rebind("show_debug_message", FakeDebugMessage);
    Function_Rebind("display_reset", FakeDisplayReset);
    Function_Rebind("window_set_fullscreen", FakeFullscreen);
    Function_Rebind("window_get_fullscreen", FakeGetFullscreen);
    Object_Lists_Build();  // the per-event object lists the frame dispatches by
  }

  // One frame of the room: 33 ms on the clock, then the frame (which takes
  // in the input since the last one) with its step and draw events.
  void Step() {
    Recorded().clear();
    ClockMs() += 33;
    DoAStep();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Steps until an instance of the object exists; the number of steps taken.
  int StepsUntil(int32_t object, int limit) {
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (InstanceExists(object)) return i;
    }
    return -1;
  }
  static Value Field(int32_t object, v::Instance var) { return Target(object, var).Get(); }

  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

  // Runs the game initialisation: the first time as the first room's
  // object hands over to it (after its housekeeping), later on its own.
  void Initialise() {
    if (!housekept_) {
      InstanceCreate(0, 0, obj::obj_first);
      With(obj::obj_first, [] { Call(bi::instance_destroy); });
      housekept_ = true;
    } else {
      InstanceCreate(0, 0, obj::obj_init);
    }
    ASSERT_FALSE(InstanceExists(obj::obj_init));
  }
  bool housekept_ = false;

  // Opens the main menu without the update dialog and draws its first frame.
  void OpenMenu() {
    Initialise();
    With(obj::obj_rating, [] { Call(bi::instance_destroy); });
    With(obj::obj_start_seq, [] { Call(bi::instance_destroy); });
    Global(g::check_updates) = 0;
    InstanceCreate(0, 0, obj::obj_main_menu);
    Step();
  }
  double MenuReal(v::Instance var) { return Field(obj::obj_main_menu, var).Real(); }
  // Clicks the menu entry in the given row of the page's column.
  void ClickRow(int row) {
    MouseAt(static_cast<int>(MenuReal(v::center_x)), static_cast<int>(MenuReal(v::orig_y) + 60 * row + 20));
    Press();
    Step();
    Release();
  }
  void ClickBack() {
    MouseAt(static_cast<int>(MenuReal(v::back_x)), static_cast<int>(MenuReal(v::back_y) + 30));
    Press();
    Step();
    Release();
  }
  void PressKey(int key) {
    KeyDown(key);
    Step();
    KeyUp(key);
  }
};

// ---- boot chain ----

TEST_F(FrontEnd, BootChainReachesTheMainMenuInOrder) {
  InstanceCreate(0, 0, obj::obj_first);
  EXPECT_EQ(Global(g::local_ip).Get().Text(), "0.0.0.0");
  EXPECT_EQ(Global(g::transfer_x).Real(), -20);
  EXPECT_EQ(Global(g::check_updates).Real(), 1);
  EXPECT_TRUE(Exists("list.ban"));

  // obj_init runs in the third step, never earlier.
  EXPECT_EQ(StepsUntil(obj::obj_rating, 5), 3);
  EXPECT_FALSE(InstanceExists(obj::obj_first));
  EXPECT_TRUE(InstanceExists(obj::obj_console));
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "Welcome to VELMORANT. Version 1.02");

  // The splash: 20 frames of fade-in, held for 5000 ms without input, 20
  // frames of fade-out, then the intro.
  Steps(20);
  EXPECT_EQ(Field(obj::obj_rating, v::stage).Real(), 1);
  const int held = StepsUntil(obj::obj_start_seq, 400);
  EXPECT_NEAR(held * 33, 5000 + 21 * 33, 2 * 33);

  // Without the intro's archive the intro hands over to the quote at once.
  EXPECT_EQ(StepsUntil(obj::obj_quotes, 3), 1);
  Steps(60);
  EXPECT_TRUE(InstanceExists(obj::obj_quotes));  // no time limit: waits for a key
  PressKey(32);
  EXPECT_EQ(StepsUntil(obj::obj_main_menu, 40), 21);
  EXPECT_FALSE(InstanceExists(obj::obj_quotes));
  // The first menu of the run asks the site for updates, once.
  EXPECT_TRUE(InstanceExists(obj::obj_check_updates));
  EXPECT_EQ(Global(g::check_updates).Real(), 0);
}

TEST_F(FrontEnd, RatingKeyCountsOnlyAfterTheFirstSecondOfTheHold) {
  InstanceCreate(0, 0, obj::obj_rating);
  KeyDown(65);  // held from before the splash
  Steps(21);
  ASSERT_EQ(Field(obj::obj_rating, v::stage).Real(), 1);
  Steps(29);  // 957 ms of holding: not yet
  EXPECT_EQ(Field(obj::obj_rating, v::stage).Real(), 1);
  Steps(2);
  EXPECT_EQ(Field(obj::obj_rating, v::stage).Real(), 2);
}

TEST_F(FrontEnd, QuotePressInTheFirstFrameOpensTheMenuInTheThird) {
  Initialise();
  With(obj::obj_rating, [] { Call(bi::instance_destroy); });
  Global(g::check_updates) = 0;
  InstanceCreate(0, 0, obj::obj_quotes);
  KeyDown(32);
  Step();
  EXPECT_NEAR(Field(obj::obj_quotes, v::fade_alpha).Real(), 0.95, 1e-9);
  KeyUp(32);
  Step();
  EXPECT_NEAR(Field(obj::obj_quotes, v::fade_alpha).Real(), 1, 1e-9);
  Step();
  EXPECT_TRUE(InstanceExists(obj::obj_main_menu));
  EXPECT_FALSE(InstanceExists(obj::obj_quotes));
}

TEST_F(FrontEnd, IntroRunsItsFixedScheduleFromTheArchive) {
  std::filesystem::create_directories(folder / "start_sequence");
  std::filesystem::copy_file(std::string(VELMORANT_ASSETS_DIR) + "/included/start_sequence/start_seq.zip",
                             folder / "start_sequence/start_seq.zip");
  NextResource() = 0;
  Function_Rebind("audio_create_stream", FakeResource);
  Function_Rebind("sprite_add", FakeResource);
  Initialise();
  With(obj::obj_rating, [] { Call(bi::instance_destroy); });  // its Destroy starts the intro
  ASSERT_TRUE(InstanceExists(obj::obj_start_seq));
  EXPECT_TRUE(Exists("seq/spr_opening_seq_98.png"));
  // Sprites 500-505 and streams 506-514 in the archive's order; the frames follow.
  EXPECT_EQ(Field(obj::obj_start_seq, v::sound_hum).Real(), 506);
  EXPECT_EQ(Field(obj::obj_start_seq, v::sound_boom).Real(), 514);

  std::vector<double> cues;
  int steps = 0;
  while (!InstanceExists(obj::obj_quotes) && steps < 400) {
    Step();
    ++steps;
    for (const DrawCall& c : Calls("audio_play_sound_on"))
      if (c.Num(1) != velmorant::res::sound::snd_theme_song) cues.push_back(c.Num(1));  // the quote's music
    if (steps == 98) {
      EXPECT_EQ(Field(obj::obj_start_seq, v::loaded).Real(), 0);
    } else if (steps == 99) {
      EXPECT_EQ(Field(obj::obj_start_seq, v::loaded).Real(), 1);
    }
  }
  EXPECT_EQ(steps, 354);
  // hum and ambience at once, huh and spinning at 30, gunfire (55) before
  // scream (60), woosh twice, the boom, the moor call.
  EXPECT_EQ(cues, (std::vector<double>{506, 510, 507, 512, 509, 508, 511, 511, 514, 513}));
}

std::vector<double>& Deleted() {
  static std::vector<double> deleted;
  return deleted;
}
void RecordDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Deleted().push_back(RValue_ToReal(&args[0]));
  *result = MakeReal(1);
}

// The animation's frames go once they have been shown: none is deleted before
// it is drawn, none is drawn after, each goes exactly once, and by the last
// frame only that one is left.
TEST_F(FrontEnd, IntroFreesEachFrameOnceItHasBeenShown) {
  std::filesystem::create_directories(folder / "start_sequence");
  std::filesystem::copy_file(std::string(VELMORANT_ASSETS_DIR) + "/included/start_sequence/start_seq.zip",
                             folder / "start_sequence/start_seq.zip");
  NextResource() = 0;
  Deleted().clear();
  Function_Rebind("audio_create_stream", FakeResource);
  Function_Rebind("sprite_add", FakeResource);
  Function_Rebind("sprite_delete", RecordDelete);
  Initialise();
  With(obj::obj_rating, [] { Call(bi::instance_destroy); });
  ASSERT_TRUE(InstanceExists(obj::obj_start_seq));
  // Sprites 500-505 and streams 506-514; the 99 frames are 515-613.
  constexpr double kFirst = 515, kLast = 613;
  auto deletedNow = [] {
    std::set<double> frames;
    for (double d : Deleted())
      if (d >= kFirst && d <= kLast) frames.insert(d);
    return frames;
  };
  std::set<double> drawn;
  size_t liveAtLastFrame = 0;
  int steps = 0;
  while (InstanceExists(obj::obj_start_seq) && steps < 400) {
    const std::set<double> before = deletedNow();
    Step();
    ++steps;
    for (const DrawCall& c : Calls("draw_sprite_ext")) {
      const double sprite = c.Num(0);
      if (sprite < kFirst || sprite > kLast) continue;
      EXPECT_FALSE(before.contains(sprite)) << "frame " << sprite << " drawn after it was deleted";
      drawn.insert(sprite);
    }
    for (double d : deletedNow()) {
      if (!before.contains(d)) {
        EXPECT_TRUE(drawn.contains(d)) << "frame " << d << " deleted before it was shown";
      }
    }
    if (drawn.contains(kLast) && liveAtLastFrame == 0) liveAtLastFrame = 99 - deletedNow().size();
  }
  EXPECT_FALSE(InstanceExists(obj::obj_start_seq));
  EXPECT_EQ(drawn.size(), 99u);
  EXPECT_LE(liveAtLastFrame, 2u);  // the frame on screen, and the one before it until the next step
  std::map<double, int> times;
  for (double d : Deleted())
    if (d >= kFirst && d <= kLast) ++times[d];
  EXPECT_EQ(times.size(), 99u);
  for (const auto& [frame, n] : times) EXPECT_EQ(n, 1) << "frame " << frame;
}

TEST_F(FrontEnd, LaterInitialisationOpensTheServerBrowserWithANewNumber) {
  Initialise();
  Value first = Global(g::computer_name);
  With(obj::obj_rating, [] { Call(bi::instance_destroy); });
  With(obj::obj_start_seq, [] { Call(bi::instance_destroy); });
  const size_t lines = ConsoleLines().size();
  Global(g::col_norm) = "unchanged";
  for (int i = 0; i < 5 && Global(g::computer_name).Get() == first; ++i) Initialise();
  EXPECT_NE(Global(g::computer_name).Get(), first);
  EXPECT_TRUE(InstanceExists(obj::obj_serverlist));
  EXPECT_FALSE(InstanceExists(obj::obj_rating));
  EXPECT_EQ(ConsoleLines().size(), lines);  // no second welcome
  EXPECT_EQ(Global(g::col_norm).Get().Text(), "unchanged");
}

// ---- settings ----

TEST_F(FrontEnd, MissingSettingsFileTakesTheDefaultsAndMarksTheTauntSlots) {
  Initialise();
  const int defaults[18] = {65, 68, 87, -1, -4, -5, 32, 84, 9, 27, 223, 112, 113, 114, 115, 116, 117, -2};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(Global(g::controls)[i].Real(), defaults[i]) << i;
  EXPECT_EQ(Global(g::player_name).Get().Text(), "Rera Radiv");
  EXPECT_EQ(Global(g::player_color).Real(), 255);
  EXPECT_NEAR(Global(g::volume_sfx).Real(), 0.8, 1e-12);
  EXPECT_NEAR(Global(g::volume_music).Real(), 0.7, 1e-12);
  EXPECT_EQ(Global(g::graphics_full).Real(), 0);
  EXPECT_EQ(Global(g::game_version).Get().Text(), "1.02");
  EXPECT_EQ(Global(g::master_server).Get().Text(), "http://127.0.0.1");
  const std::string ini = ReadFile("player_info.ini");
  EXPECT_EQ(ini.find("[taunts]"), 0u) << ini;
  EXPECT_EQ(std::count(ini.begin(), ini.end(), '['), 4) << ini;  // the section and three values
  for (int n = 1; n <= 3; ++n)
    EXPECT_NE(ini.find("taunt" + std::to_string(n) + "=\"[empty]\""), std::string::npos) << ini;
}

TEST_F(FrontEnd, NoFileIsWrittenWhenEveryTauntSlotHoldsARecording) {
  for (int n = 1; n <= 3; ++n) Touch("taunt" + std::to_string(n) + ".tnt");
  Initialise();
  EXPECT_FALSE(Exists("player_info.ini"));
}

TEST_F(FrontEnd, StoredSettingsAreValidatedOneByOne) {
  struct Case {
    const char* section;
    const char* key;
    const char* stored;
    g::Global global;
    Value expected;
  };
  const Case cases[] = {
      {"controls", "left", "-1", g::controls, -1},
      {"controls", "right", "223", g::controls, 223},
      {"controls", "jump", "65.5", g::controls, 87},
      {"controls", "fire", "x1", g::controls, -1},
      {"volume", "sfx", "0.80", g::volume_sfx, 0.8},
      {"volume", "sfx", "loud", g::volume_sfx, 0.8},
      {"volume", "music", "5", g::volume_music, 1},
      {"volume", "music", "soft", g::volume_music, 0.7},
      {"volume", "sfx", "5", g::volume_sfx, 1},
      {"volume", "music", "-1", g::volume_music, 0},
      {"volume", "sfx", "-0.25", g::volume_sfx, 0},
      {"volume", "music", "0.35", g::volume_music, 0.35},
      {"player", "crosshair", "7", g::crosshair, 0},
      {"player", "crosshair", "-1", g::crosshair, 0},
      {"player", "crosshair", "3", g::crosshair, 3},
      {"graphics", "fullscreen", "x", g::graphics_full, 1},
      {"graphics", "fullscreen", "2", g::graphics_full, 0},
      {"graphics", "aa", "3", g::graphics_aa, 3},
      {"graphics", "aa", "4", g::graphics_aa, 0},
      {"player", "color", "-5", g::player_color, 255},
      {"player", "team", "2", g::player_team, 0},
      {"player", "team", "1", g::player_team, 1},
      {"player", "name", "!!@@##", g::player_name, "Rera Radiv"},
      {"player", "name", "abcdefghijklmnopqrstuvwxy", g::player_name, "abcdefghijklmnopqrst"},
  };
  for (const Case& c : cases) {
    WriteFile("player_info.ini", std::string("[") + c.section + "]\n" + c.key + "=\"" + c.stored + "\"\n");
    Initialise();
    Value got = c.global == g::controls ? Global(g::controls)[c.key == std::string("left")    ? 0
                                                              : c.key == std::string("right") ? 1
                                                              : c.key == std::string("jump")  ? 2
                                                                                              : 3]
                                        : Global(c.global).Get();
    EXPECT_EQ(got, c.expected) << c.section << "/" << c.key << "=" << c.stored;
    With(obj::obj_rating, [] { Call(bi::instance_destroy); });
    With(obj::obj_console, [] { Call(bi::instance_destroy); });
  }
}

// A file holding values the game cannot use is written back with the values
// in use; what it holds well, and the keys it lacks, stay as they are.
TEST_F(FrontEnd, UnusableStoredSettingsAreWrittenBackAsTheValuesInUse) {
  for (int n = 1; n <= 3; ++n) Touch("taunt" + std::to_string(n) + ".tnt");
  const std::string clean = "[player]\nname=\"Comet\"\ncolor=\"65280\"\n[controls]\nleft=\"37\"\n";
  WriteFile("player_info.ini", clean);
  Initialise();
  EXPECT_EQ(ReadFile("player_info.ini"), clean);

  WriteFile("player_info.ini",
            "[player]\nname=\"!!@@##\"\ncolor=\"zzz\"\nteam=\"1\"\n[controls]\nleft=\"x1\"\nright=\"39\"\n"
            "[volume]\nsfx=\"loud\"\n[graphics]\naa=\"9\"\n");
  With(obj::obj_rating, [] { Call(bi::instance_destroy); });
  With(obj::obj_console, [] { Call(bi::instance_destroy); });
  Initialise();
  const std::string ini = ReadFile("player_info.ini");
  for (const char* line : {"name=\"Rera Radiv\"", "color=\"255\"", "team=\"1\"", "left=\"65\"", "right=\"39\"",
                           "sfx=\"0.80\"", "aa=\"0\""}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  }
  for (const char* junk : {"!!@@##", "zzz", "x1", "loud", "\"9\"", "jump=", "music="}) {
    EXPECT_EQ(ini.find(junk), std::string::npos) << junk << " in\n" << ini;
  }
}

// ---- received files ----

TEST_F(FrontEnd, ReceivedFilesLiveTwoDaysFromTheirDate) {
  struct Case {
    const char* file;
    const char* dateFile;
    std::string date;  // empty: no date file
    bool kept;
    bool redated;
  };
  const Case cases[] = {
      {"101_taunt_1.tnt", "101_taunt_1.tm", Today(), true, false},
      {"102_taunt_2.tnt", "102_taunt_2.tm", Today(-2), false, false},
      {"103_taunt_3.tnt", "103_taunt_3.tm", Today(3), false, false},
      {"104_image.avt", "104_image.tm", Today(-5), false, false},
      {"105_taunt_1.tnt", "105_taunt_1.tm", "2026:1:1:1", true, true},
      {"106_taunt_1.tnt", "106_taunt_1.tm", "2026:x:1", true, true},
      {"107_image.avt", "107_image.tm", "", true, true},
  };
  for (const Case& c : cases) {
    Touch(c.file);
    if (!c.date.empty()) WriteFile(c.dateFile, c.date);
  }
  Touch("taunt1.tnt");
  Touch("image.avt");
  InstanceCreate(0, 0, obj::obj_first);
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(c.file), c.kept) << c.file;
    EXPECT_EQ(Exists(c.dateFile), c.kept) << c.dateFile;
    if (c.redated) {
      EXPECT_EQ(ReadFile(c.dateFile), Today()) << c.dateFile;
    }
  }
  EXPECT_TRUE(Exists("taunt1.tnt"));
  EXPECT_TRUE(Exists("image.avt"));
  EXPECT_FALSE(Exists("taunt1.tm"));
}

TEST_F(FrontEnd, AnExistingBanListKeepsItsContents) {
  WriteFile("list.ban", "10.0.0.1:27920\n");
  InstanceCreate(0, 0, obj::obj_first);
  EXPECT_EQ(ReadFile("list.ban"), "10.0.0.1:27920\n");
}

// ---- main menu ----

TEST_F(FrontEnd, MenuEntriesLeadToTheirPagesAndBack) {
  OpenMenu();
  EXPECT_EQ(Field(obj::obj_main_menu, v::menu_text).Text(), "main menu");
  struct Case {
    int row;
    double page;
    const char* title;
  };
  // PLAY, PLAYER, SOUNDS, GRAPHICS, EXTRA, QUIT in the front end.
  const Case cases[] = {
      {1, 2, "player menu"}, {2, 3, "sound menu"}, {3, 4, "graphics menu"}, {4, 5, "extras menu"}, {5, 6, "QUIT?"}};
  for (const Case& c : cases) {
    ClickRow(c.row);
    EXPECT_EQ(MenuReal(v::menu_on), c.page) << c.row;
    Step();
    EXPECT_EQ(Field(obj::obj_main_menu, v::menu_text).Text(), c.title);
    ClickBack();
    EXPECT_EQ(MenuReal(v::menu_on), 0) << c.row;
  }
  // The player page's entries open the second-level pages, whose back
  // button returns to the player page.
  ClickRow(1);
  for (int row = 0; row < 6; ++row) {
    ClickRow(row);
    EXPECT_NEAR(MenuReal(v::menu_on), 2.1 + row * 0.1, 1e-9) << row;
    Step();
    ClickBack();
    EXPECT_EQ(MenuReal(v::menu_on), 2) << row;
  }
}

// The team page frames the chosen row, and only it, in the team's colour.
TEST_F(FrontEnd, TeamPageFramesTheChosenRow) {
  OpenMenu();
  ClickRow(1);
  ClickRow(2);
  ASSERT_NEAR(MenuReal(v::menu_on), 2.3, 1e-9);
  for (int team : {0, 1}) {
    Global(g::player_team) = team;
    Step();
    double greenTop = -1, redTop = -1;
    for (const DrawCall& c : Calls("draw_text")) {
      if (c.Text(2) == "GREEN") greenTop = c.Num(1);
      if (c.Text(2) == "RED") redTop = c.Num(1);
    }
    ASSERT_GE(greenTop, 0);
    ASSERT_GT(redTop, greenTop);
    const double rowTop = team == 0 ? greenTop : redTop, rowHeight = redTop - greenTop;
    // The frame's rectangles: outlines (last argument 1) drawn after the
    // names (the card and its edge lie under them), each holding the chosen
    // row and none reaching into the other. The page's title, drawn last,
    // stands on a plate of its own, which is left out.
    double titleX = -1, titleY = -1;
    for (const DrawCall& c : Calls("draw_text_colour")) {
      if (c.Text(2) == "team") titleX = c.Num(0), titleY = c.Num(1);
    }
    ASSERT_GE(titleY, 0);
    auto holdsTheTitle = [&](const DrawCall& c) {
      return c.Num(0) <= titleX && titleX <= c.Num(2) && c.Num(1) <= titleY && titleY <= c.Num(3);
    };
    int frames = 0;
    bool namesDrawn = false;
    for (const DrawCall& c : Recorded()) {
      if (c.name == "draw_text" && c.Text(2) == "RED") namesDrawn = true;
      if (!namesDrawn || c.name != "draw_rectangle" || c.Num(4) != 1 || holdsTheTitle(c)) continue;
      ++frames;
      EXPECT_GE(c.Num(1), rowTop) << team;
      EXPECT_LE(c.Num(3), rowTop + rowHeight) << team;
      EXPECT_LT(c.Num(0), Builtin(bv::view_xview).Real() + 510 - 125 / 2.0) << team;
    }
    EXPECT_EQ(frames, 2) << team;
  }
}

// A page's title is drawn half transparent: in the front end it stands on a
// filled plate, drawn before it, that holds the whole of its letters.
TEST_F(FrontEnd, TheTitleStandsOnAPlate) {
  OpenMenu();
  for (double page : {0.0, 6.0, 2.6}) {
    Target(obj::obj_main_menu, v::menu_on) = page;
    Step();
    const std::string text = Field(obj::obj_main_menu, v::menu_text).Text();
    int titleAt = -1;
    const std::vector<DrawCall>& calls = Recorded();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].name == "draw_text_colour" && calls[i].Text(2) == text) titleAt = static_cast<int>(i);
    }
    ASSERT_GE(titleAt, 0) << page;
    const DrawCall& title = calls[titleAt];
    EXPECT_NEAR(title.Num(7), 0.5, 1e-9) << page;
    const double left = title.Num(0), top = title.Num(1), right = left + Width(font::fnt_end_of_match, text);
    const double bottom = top + Call(bi::string_height, text).Real();  // in the font Width set
    bool plate = false;
    for (int i = 0; i < titleAt; ++i) {
      const DrawCall& c = calls[i];
      if (c.name == "draw_rectangle" && c.Num(4) == 0 && c.Num(0) < left && c.Num(2) > right && c.Num(1) < top &&
          c.Num(3) > bottom)
        plate = true;
    }
    EXPECT_TRUE(plate) << page;
  }
}

// The return-to-lobby page keeps the main page's title; its YES and NO
// answer a question drawn between that title and YES, centred over them.
TEST_F(FrontEnd, TheReturnPageAsksItsQuestionUnderTheTitle) {
  OpenMenu();
  Target(obj::obj_main_menu, v::menu_on) = 7;
  Step();
  const DrawCall* title = nullptr;
  const DrawCall* question = nullptr;
  const std::vector<DrawCall> texts = Calls("draw_text_colour");
  for (const DrawCall& c : texts) {
    if (c.Text(2) == "main menu") title = &c;
    if (c.Text(2) == "RETURN TO LOBBY?") question = &c;
  }
  ASSERT_TRUE(title);
  ASSERT_TRUE(question);
  EXPECT_GT(question->Num(1), title->Num(1));
  EXPECT_LT(question->Num(1), MenuReal(v::orig_y));  // above YES
  EXPECT_NEAR(question->Num(0) + Width(font::fnt_menu_option, "RETURN TO LOBBY?") / 2, MenuReal(v::center_x), 1);
  EXPECT_EQ(question->Num(7), 1);  // fully opaque
  // The question and both answers lie on one card: a filled plate from
  // above the question to below NO (the second row, 46 pixels tall), which
  // starts below the title's line.
  bool card = false;
  for (const DrawCall& c : Calls("draw_rectangle")) {
    if (c.Num(4) != 0) continue;
    if (c.Num(1) <= question->Num(1) && c.Num(1) > title->Num(1) &&
        c.Num(3) >= MenuReal(v::orig_y) + MenuReal(v::spacing) + 46)
      card = true;
  }
  EXPECT_TRUE(card);
}

TEST_F(FrontEnd, EscapeOpensTheQuitPageWithoutBouncingAndEscapeLeavesIt) {
  OpenMenu();
  PressKey(27);
  EXPECT_EQ(MenuReal(v::menu_on), 6);
  Step();
  EXPECT_EQ(MenuReal(v::menu_on), 6);
  PressKey(27);
  EXPECT_EQ(MenuReal(v::menu_on), 0);
}

TEST_F(FrontEnd, PlayOpensTheServerBrowserAndQuitEndsEverything) {
  OpenMenu();
  ClickRow(0);
  EXPECT_TRUE(InstanceExists(obj::obj_serverlist));
  EXPECT_FALSE(InstanceExists(obj::obj_main_menu));

  InstanceCreate(0, 0, obj::obj_main_menu);
  Step();
  ClickRow(5);
  ClickRow(0);  // YES
  EXPECT_FALSE(InstanceExists(obj::obj_main_menu));
  EXPECT_FALSE(InstanceExists(obj::obj_serverlist));
  EXPECT_FALSE(InstanceExists(obj::obj_console));
  EXPECT_TRUE(InstanceExists(obj::obj_cleanup_quit));
}

TEST_F(FrontEnd, TheUpdateDialogMakesTheMenuInert) {
  Initialise();
  With(obj::obj_rating, [] { Call(bi::instance_destroy); });
  InstanceCreate(0, 0, obj::obj_main_menu);
  Step();
  ASSERT_TRUE(InstanceExists(obj::obj_check_updates));
  EXPECT_EQ(MenuReal(v::false_flag), 1);
  ClickRow(1);
  EXPECT_EQ(MenuReal(v::menu_on), 0);
  // Later menus of the run make no second dialog.
  With(obj::obj_check_updates, [] { Call(bi::instance_destroy); });
  With(obj::obj_main_menu, [] { Call(bi::instance_destroy); });
  InstanceCreate(0, 0, obj::obj_main_menu);
  EXPECT_FALSE(InstanceExists(obj::obj_check_updates));
}

TEST_F(FrontEnd, GraphicsPageAppliesOnlyWhatChangedWhenLeft) {
  OpenMenu();
  ClickRow(3);
  Step();
  ClickBack();
  EXPECT_EQ(Out().displayResets, 1);  // the initialisation's own
  EXPECT_EQ(Out().fullscreenCalls, 1);
  ClickRow(3);
  // The full-screen tick box: at view left + 580 on the page's first row.
  MouseAt(static_cast<int>(Builtin(bv::view_xview).Real() + 590), static_cast<int>(MenuReal(v::orig_y) + 30));
  Press();
  Step();
  Release();
  ClickBack();
  EXPECT_EQ(Out().displayResets, 1);
  EXPECT_EQ(Out().fullscreenCalls, 2);
  EXPECT_EQ(Global(g::graphics_full).Real(), 1);
  EXPECT_NE(ReadFile("player_info.ini").find("fullscreen=\"1\""), std::string::npos);
}

// The levels on offer are OFF and each of 2X, 4X and 8X the device reports;
// a device that also reports 16 samples offers the same three.
TEST_F(FrontEnd, AntiAliasingLevelsAreTheOnesTheDeviceReports) {
  struct Case {
    int32_t mask;
    std::vector<double> levels;
  } cases[] = {
      {0, {0}}, {2, {0, 2}}, {6, {0, 2, 4}}, {12, {0, 4, 8}}, {14, {0, 2, 4, 8}}, {30, {0, 2, 4, 8}},
  };
  for (const Case& c : cases) {
    BuiltinVar_SetDisplayAA(c.mask);
    const Value levels = game::front_end::AntiAliasLevels();
    std::vector<double> got;
    for (int32_t i = 0; i < levels.Length(); ++i) got.push_back(levels[i].Real());
    EXPECT_EQ(got, c.levels) << c.mask;
  }
  BuiltinVar_SetDisplayAA(0);
}

// Two presses of the right arrow on a device with 2, 4 and 8 samples choose
// 4X: leaving saves its index and resets the display with 4 samples.
TEST_F(FrontEnd, TheChosenAntiAliasingLevelIsSavedAndAppliedWhenLeft) {
  BuiltinVar_SetDisplayAA(14);
  OpenMenu();
  ClickRow(3);
  Step();
  const int right = static_cast<int>(Builtin(bv::view_xview).Real() + 675);
  for (int i = 0; i < 2; ++i) {
    MouseAt(right, static_cast<int>(MenuReal(v::pos_y) + 105));
    Press();
    Step();
    Release();
    Step();
  }
  ClickBack();
  BuiltinVar_SetDisplayAA(0);
  EXPECT_EQ(Global(g::graphics_aa).Real(), 2);
  EXPECT_EQ(Out().aaLevel, 4);
  EXPECT_NE(ReadFile("player_info.ini").find("aa=\"2\""), std::string::npos);
}

// Alt+Enter changes the window without the graphics page: the page's tick
// shows the window's real state, the setting is saved with it, and a later
// click on the tick takes the window back.
TEST_F(FrontEnd, TheFullScreenTickFollowsTheWindowWhicheverWayItChanged) {
  OpenMenu();
  Out().fullScreen = true;  // the window went full screen outside the game
  Step();
  EXPECT_EQ(Global(g::graphics_full).Real(), 1);
  EXPECT_NE(ReadFile("player_info.ini").find("fullscreen=\"1\""), std::string::npos);
  ClickRow(3);
  Step();
  EXPECT_EQ(Field(obj::obj_main_menu, v::tick_box_arr)[0].Real(), 1) << "the tick shows the window's state";
  const int calls = Out().fullscreenCalls;
  MouseAt(static_cast<int>(Builtin(bv::view_xview).Real() + 590), static_cast<int>(MenuReal(v::orig_y) + 30));
  Press();
  Step();
  Release();
  ClickBack();
  EXPECT_EQ(Out().fullscreenCalls, calls + 1);
  EXPECT_FALSE(Out().fullScreen);
  EXPECT_EQ(Global(g::graphics_full).Real(), 0);
  Step();
  EXPECT_EQ(Global(g::graphics_full).Real(), 0) << "the setting stays with the window";
}

// ---- clicks ----

TEST_F(FrontEnd, AClickShorterThanAFrameOpensThePage) {
  OpenMenu();
  // Press and release both arrive between two frames.
  MouseAt(static_cast<int>(MenuReal(v::center_x)), static_cast<int>(MenuReal(v::orig_y) + 60 * 1 + 20));
  Press();
  Release();
  Step();
  EXPECT_EQ(MenuReal(v::menu_on), 2) << "PLAYER did not open";
}

TEST_F(FrontEnd, TheNameBoxTakesClicksAnywhereInItsBox) {
  OpenMenu();
  ClickRow(1);
  ClickRow(0);  // NAME
  Step();
  ASSERT_TRUE(InstanceExists(obj::obj_main_menu_input));
  double bx = 0, by = 0;
  With(obj::obj_main_menu_input, [&] { bx = Builtin(bv::x).Real(), by = Builtin(bv::y).Real(); });
  // The box is drawn from x - 10 to x + 485 and from y to y + 60: its
  // corners, middle and right end select the field; a click below it lets go.
  const std::pair<double, double> inside[] = {{-5, 4}, {100, 30}, {100, 56}, {470, 30}, {480, 56}};
  for (const auto& [dx, dy] : inside) {
    MouseAt(static_cast<int>(bx + dx), static_cast<int>(by + dy));
    Press();
    Step();
    Release();
    Step();
    EXPECT_EQ(Field(obj::obj_main_menu_input, v::tttiAmSelected).Real(), 1)
        << "click at box x + " << dx << ", y + " << dy;
    MouseAt(static_cast<int>(bx + 100), static_cast<int>(by + 120));
    Press();
    Step();
    Release();
    Step();
    EXPECT_EQ(Field(obj::obj_main_menu_input, v::tttiAmSelected).Real(), 0) << "click below the box";
  }
}

// ---- key binding ----

TEST_F(FrontEnd, BindingAKeyMovesItWithinTheGroupAndIsSavedOnLeaving) {
  OpenMenu();
  ClickRow(1);
  ClickRow(3);  // CONTROLS
  Step();
  // Six "Move & Fire" fields at x 460, the first at pos_y + 50.
  std::vector<double> ys;
  With(obj::obj_main_menu_input, [&] { ys.push_back(Builtin(bv::y).Real()); });
  ASSERT_EQ(ys.size(), 6u);
  const double top = MenuReal(v::orig_y) + 50;
  const double vx = Builtin(bv::view_xview).Real();
  auto clickField = [&](int row) {
    MouseAt(static_cast<int>(vx + 470), static_cast<int>(top + 50 * row + 10));
    Press();
    Step();
    Release();
    Step();
  };
  clickField(0);  // LEFT listens; the click itself is not the binding
  EXPECT_EQ(Global(g::controls)[0].Real(), 65);
  PressKey(68);  // D, the binding of RIGHT
  Step();
  EXPECT_EQ(Global(g::controls)[0].Real(), 68);
  EXPECT_EQ(Global(g::controls)[1].Real(), -10);
  // The right mouse button on FIRE leaves MINE (another group) on it too.
  clickField(3);
  MouseAt(static_cast<int>(vx + 470), static_cast<int>(top + 160));
  Press(2);
  Step();
  Release(2);
  Step();
  EXPECT_EQ(Global(g::controls)[3].Real(), -2);
  EXPECT_EQ(Global(g::controls)[17].Real(), -2);
  // Caps Lock has no name: the old binding stays.
  clickField(2);
  PressKey(20);
  Step();
  EXPECT_EQ(Global(g::controls)[2].Real(), 87);

  PressKey(27);
  EXPECT_EQ(MenuReal(v::menu_on), 2);
  std::string ini = ReadFile("player_info.ini");
  EXPECT_NE(ini.find("left=\"68\""), std::string::npos) << ini;
  EXPECT_NE(ini.find("right=\"-10\""), std::string::npos) << ini;
  EXPECT_NE(ini.find("fire=\"-2\""), std::string::npos) << ini;
  EXPECT_FALSE(InstanceExists(obj::obj_main_menu_input));
}

TEST_F(FrontEnd, TheControlsPageCannotBeLeftWhileAFieldListens) {
  OpenMenu();
  ClickRow(1);
  ClickRow(3);
  Step();
  const double vx = Builtin(bv::view_xview).Real();
  MouseAt(static_cast<int>(vx + 470), static_cast<int>(MenuReal(v::orig_y) + 60));
  Press();
  Step();
  Release();
  Step();
  ClickBack();
  EXPECT_EQ(MenuReal(v::menu_on), 2.4);
}

// ---- update check ----

class UpdateCheck : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    Initialise();
    With(obj::obj_rating, [] { Call(bi::instance_destroy); });
    dialog = InstanceCreate(0, 0, obj::obj_check_updates);
    Step();  // sends the request
  }
  void Reply(const Value& id, const Value& status, const Value& result) {
    Value map = CallNamed("ds_map_create", {});
    CallNamed("ds_map_add", {map, "id", id});
    CallNamed("ds_map_add", {map, "status", status});
    CallNamed("ds_map_add", {map, "result", result});
    Async_SetLoad(map.Int());
    PerformEventOnInstance(InstanceOf(dialog), InstanceOf(dialog), kEventOther, 62);
    Async_SetLoad(-1);
    CallNamed("ds_map_destroy", {map});
  }
  Value Request() { return Field(dialog, v::update_request); }
  // The texts drawn in the next frame, whatever the text built-in.
  std::vector<std::string> BoxTexts() {
    Step();
    std::vector<std::string> out;
    for (const DrawCall& c : Recorded())
      if (c.name.rfind("draw_text", 0) == 0) out.push_back(c.Text(2));
    return out;
  }
  bool Shows(const std::string& text) {
    for (const std::string& t : BoxTexts())
      if (t == text) return true;
    return false;
  }
  int32_t dialog = -1;
};

TEST_F(UpdateCheck, AsksTheSitesUpdatePageOnce) {
  ASSERT_EQ(Out().requests.size(), 1u);
  EXPECT_EQ(Out().requests[0], "http://127.0.0.1/santa/check_updates.php?full=0");
  EXPECT_TRUE(Shows("Checking for updates.."));
  EXPECT_EQ(Out().requests.size(), 1u);
}

TEST_F(UpdateCheck, RepliesAreReadAsTheSiteMeansThem) {
  struct Case {
    const char* reply;
    const char* console;
    const char* box;
  };
  const Case cases[] = {
      {"0", "No updates available.", "No new updates available"},
      {"", nullptr, "Checking for updates.."},  // an empty body is no reply
      {"1.02|Thanks for playing", "Thanks for playing", "Upgrade!."},
      {"1.03|Better snow", "Update found. Version 1.03 available. Currently running version 1.02",
       "New update available!"},
      {"1.01|Old news", "Update found. Version 1.01 available. Currently running version 1.02",
       "New update available!"},  // an older version is the site's to name as well
      {"a|b", "Update check failed.", "Update check failed."},
      {"1.03|b|c", "Update check failed.", "Update check failed."},
      {"<html>Not Found</html>", "Update check failed.", "Update check failed."},
  };
  for (const Case& c : cases) {
    With(obj::obj_check_updates, [] { Call(bi::instance_destroy); });
    dialog = InstanceCreate(0, 0, obj::obj_check_updates);
    Step();
    const size_t before = ConsoleLines().size();
    Reply(Request(), std::string(c.reply).empty() ? -1 : 0, c.reply);
    const std::vector<std::string> lines = ConsoleLines();
    if (c.console) {
      ASSERT_EQ(lines.size(), before + 1) << c.reply;
      EXPECT_EQ(lines.back(), c.console) << c.reply;
    } else {
      EXPECT_EQ(lines.size(), before) << c.reply;
    }
    std::vector<std::string> texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.box), texts.end()) << c.reply;
  }
}

TEST_F(UpdateCheck, NoReplyInTimeOffersARetryWithANewRequest) {
  ClockMs() += 6000;
  EXPECT_TRUE(Shows("The server did not respond."));
  Value old = Request();
  // RETRY: the middle button of the box.
  bool clicked = false;
  for (const DrawCall& c : Recorded())
    if (c.name.rfind("draw_text", 0) == 0 && c.Text(2) == "RETRY") {
      MouseAt(static_cast<int>(c.Num(0)) + 5, static_cast<int>(c.Num(1)) + 5);
      clicked = true;
    }
  ASSERT_TRUE(clicked);
  Press();
  Step();
  Release();
  Step();
  EXPECT_EQ(Out().requests.size(), 2u);
  EXPECT_NE(Request(), old);
  Reply(old, 0, "1.03|late");  // the old request's reply changes nothing
  EXPECT_EQ(Field(dialog, v::update_exists).Real(), 0);
  EXPECT_TRUE(Shows("Checking for updates.."));
}

TEST_F(UpdateCheck, EscapeCancelsTheCheck) {
  PressKey(27);
  EXPECT_FALSE(InstanceExists(obj::obj_check_updates));
  EXPECT_EQ(Out().requests.size(), 1u);
}

// A long message for this version, with a word no line can hold: every line
// stays within the box's width and above the upgrade link, the long word
// broken where a line ends, the rest cut with an ellipsis.
TEST_F(UpdateCheck, ALongMessageStaysInTheBoxAboveTheUpgradeLink) {
  const std::string word(120, 'w');
  std::string message = "Thanks for playing: the next version is on its way, see " + word + " for the";
  for (int k = 0; k < 20; ++k) message += " news of the snow";
  // The menu's view, whose middle the box stands in.
  SetBuiltinAt(bv::view_wview, 0, 1024);
  SetBuiltinAt(bv::view_hview, 0, 650);
  Reply(Request(), 0, "1.02|" + message);
  Step();
  std::vector<DrawCall> description, link;
  for (const DrawCall& c : Recorded()) {
    if (c.name.rfind("draw_text", 0) != 0) continue;
    if (c.Text(2).rfind("Thanks", 0) == 0) description.push_back(c);
    if (c.Text(2) == "Click here to UPGRADE!") link.push_back(c);
  }
  ASSERT_FALSE(description.empty());
  ASSERT_EQ(link.size(), 1u);
  Call(bi::draw_set_font, font::fnt_dimbo_menu_box_description);
  const double lineHeight = Call(bi::string_height, "M").Real();
  const double ellipsis = Call(bi::string_width, "...").Real();
  const DrawCall& text = description.back();
  std::vector<std::string> lines;
  std::string all;
  for (size_t start = 0;;) {
    const size_t end = text.Text(2).find('\r', start);
    lines.push_back(text.Text(2).substr(start, end == std::string::npos ? std::string::npos : end - start));
    all += lines.back();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_GT(lines.size(), 1u);
  for (const std::string& line : lines) EXPECT_LE(Call(bi::string_width, line).Real(), 380 + ellipsis) << line;
  EXPECT_LE(text.Num(1) + lineHeight * static_cast<double>(lines.size()), link[0].Num(1));
  EXPECT_NE(all.find("see " + std::string(20, 'w')), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 3), "...");
}

// An address too wide for a line is broken between the parts of its path
// or its name's hyphened words, never inside one nor inside "://": every
// line but its last ends in "/" or "-", and the address reads whole when
// its lines are joined.
TEST_F(UpdateCheck, AnAddressBreaksBetweenThePartsOfItsPath) {
  const std::string address =
      "http://127.0.0.1/santa/news/winter/the-next-version-brings-sleigh-races-and-snowball-fights.html";
  SetBuiltinAt(bv::view_wview, 0, 1024);
  SetBuiltinAt(bv::view_hview, 0, 650);
  Reply(Request(), 0, "1.02|Read " + address + " now");
  Step();
  std::string shown;
  for (const DrawCall& c : Recorded())
    if (c.name.rfind("draw_text", 0) == 0 && c.Text(2).rfind("Read", 0) == 0) shown = c.Text(2);
  ASSERT_FALSE(shown.empty());
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = shown.find('\r', start);
    std::string line = shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The lines that hold the address: from the one it starts on.
  size_t first = 0;
  while (first < lines.size() && lines[first].find("http") == std::string::npos) ++first;
  ASSERT_LT(first, lines.size());
  std::string joined = lines[first].substr(lines[first].find("http"));
  size_t last = first;
  while (joined.size() < address.size() && last + 1 < lines.size()) joined += lines[++last];
  EXPECT_EQ(joined.substr(0, address.size()), address) << shown;
  ASSERT_GT(last, first) << shown;
  for (size_t i = first; i < last; ++i) {
    const char end = lines[i].back();
    EXPECT_TRUE(end == '/' || end == '-') << lines[i];
    EXPECT_EQ(lines[i].find("://", lines[i].size() - 3), std::string::npos) << lines[i];
  }
}

TEST_F(UpdateCheck, TheDownloadLinkOpensTheUpdatePage) {
  Reply(Request(), 0, "1.03|x");
  Step();
  MouseAt(420, 445);
  Press();
  Step();
  Release();
  ASSERT_EQ(Out().pages.size(), 1u);
  EXPECT_EQ(Out().pages[0], "http://127.0.0.1/updates.php");
}

}  // namespace
}  // namespace gametest
